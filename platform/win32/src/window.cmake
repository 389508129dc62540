# Windows, messages, GDI pixel formats and WGL over Xlib and GLX.
add_library(win32_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wgl.cpp)
target_link_libraries(win32_window PUBLIC win32_standin PRIVATE X11::X11 OpenGL::GLX OpenGL::GL)
target_include_directories(win32_window PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../testing)
# The hooks of win32/testing.h, for tests only.
add_library(win32_testing INTERFACE)
target_include_directories(win32_testing INTERFACE ${CMAKE_CURRENT_LIST_DIR}/../testing)
target_link_libraries(win32_testing INTERFACE win32_window)
