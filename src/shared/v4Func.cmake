# The helper object Tv4Func and the global v4Func. A library of its own: it
# reaches the class library's factories, so it links quillet_static, which
# itself builds on `shared`.
add_library(shared_v4func STATIC ${CMAKE_CURRENT_LIST_DIR}/uQuillet_Intf_v4Func.cpp)
target_link_libraries(shared_v4func PUBLIC shared quillet_static plat_shell plat_dialogs plat_memtrim plat_net)
