# The network module and the server's helpers: the buffered reader, the
# string helpers and the sockets.
add_library(vrex_network STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DataReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/String.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Socket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/POSIXSocket.cpp)
target_include_directories(vrex_network PUBLIC ${VREX_INCLUDE_DIR})
target_link_libraries(vrex_network PUBLIC vrex_base_posix Boost::filesystem)
