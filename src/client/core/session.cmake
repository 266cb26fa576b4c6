# Session object, configuration files and the second helper object. They use
# the class library's checksums, Base64 and lists and the platform's machine
# module.
target_sources(client_core PRIVATE uCommon.cpp uConfig.cpp uPollex3_Intf.cpp)
target_link_libraries(client_core PUBLIC plat_xml plat_dialogs plat_memtrim plat_sys quillet_prim Quillet)
