# vrex_math: vector math, camera projection and animation curves (the
# vrexVectorMath module). Pure functions; needs no other area.
add_library(vrex_math STATIC
  ${CMAKE_CURRENT_LIST_DIR}/VectorMath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CameraProjection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Curve.cpp)
target_include_directories(vrex_math PUBLIC ${VREX_INCLUDE_DIR})
