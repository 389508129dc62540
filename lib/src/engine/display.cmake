# vrex_display: the window with its OpenGL context and input rings (the
# vrexDisplay module), the loader of the 54 GL entry points and the shader
# helpers of vrex/OpenGL/GLWrapper (the vrexOpenGL module).
add_library(vrex_display STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OpenGL.cpp)
target_include_directories(vrex_display PUBLIC ${VREX_INCLUDE_DIR})
target_link_libraries(vrex_display PUBLIC vrex_base_win32 win32_window OpenGL::GL
  PRIVATE Boost::filesystem)
