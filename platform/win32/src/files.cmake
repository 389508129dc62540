add_library(win32_files STATIC ${CMAKE_CURRENT_LIST_DIR}/files.cpp)
target_link_libraries(win32_files PUBLIC win32_standin)
