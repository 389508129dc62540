# vrex_scene: content tables, content files (InlineFile) and the scene runtime
# (Engine: files, groups, instances, bindings, evaluation, rendering).
add_library(vrex_scene STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Content.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InlineFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineRender.cpp)
target_include_directories(vrex_scene PUBLIC ${VREX_INCLUDE_DIR})
target_link_libraries(vrex_scene PUBLIC vrex_base_win32 vrex_math vrex_display
  OpenGL::GL Boost::filesystem)
