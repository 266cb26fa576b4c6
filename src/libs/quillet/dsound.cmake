# Sound-effect player of the class library, on the platform's sound output.
target_sources(quillet_static PRIVATE ${CMAKE_CURRENT_LIST_DIR}/uv4DSound.cpp)
target_link_libraries(quillet_static PUBLIC plat_media)
