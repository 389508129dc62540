# Windows, messages, GDI pixel formats and WGL over Xlib and GLX.
add_library(win32_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wgl.cpp)
target_link_libraries(win32_window PUBLIC win32_standin PRIVATE X11::X11 OpenGL::GLX OpenGL::GL)
