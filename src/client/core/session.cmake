# Session object, configuration files and the second helper object. They use
# the class library's checksums and Base64 and the platform's machine module.
if(TARGET quillet_prim AND TARGET plat_sys)
  target_sources(client_core PRIVATE uCommon.cpp uConfig.cpp uPollex3_Intf.cpp)
  target_link_libraries(client_core PUBLIC plat_xml plat_dialogs plat_memtrim plat_sys quillet_prim)
else()
  message(WARNING "client core: session left out until quillet_prim and plat_sys exist")
endif()
