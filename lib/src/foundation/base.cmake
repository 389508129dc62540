# vrex_base: objects, Pointer, exceptions, the device and file interfaces and
# the log, shared by both flavours.
add_library(vrex_base STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VersionInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Exception.cpp
  ${CMAKE_CURRENT_LIST_DIR}/File.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessSetup.cpp)
target_include_directories(vrex_base PUBLIC ${VREX_INCLUDE_DIR})
target_link_libraries(vrex_base PUBLIC Boost::filesystem Threads::Threads)

# vrex_base_win32: Win32File, the Windows start-up and the module records of
# the production.
add_library(vrex_base_win32 STATIC
  ${CMAKE_CURRENT_LIST_DIR}/win32/Win32File.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32/vrexUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32/vrexSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32/vrexOpenGL.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32/vrexDisplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32/vrexVectorMath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32/vrexScene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32/vrexEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32/vrexData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/win32/vrexAudio.cpp)
target_include_directories(vrex_base_win32 PUBLIC ${VREX_INCLUDE_DIR}
  PRIVATE ${FREEIMAGE_INCLUDE_DIR})
target_link_libraries(vrex_base_win32 PUBLIC vrex_base win32_files Boost::filesystem
  ${FREEIMAGE_LIBRARY})

# vrex_base_posix: POSIXFile, the POSIX start-up and the module records of
# the server.
add_library(vrex_base_posix STATIC
  ${CMAKE_CURRENT_LIST_DIR}/posix/POSIXFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix/vrexUtility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix/vrexSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix/vrexNetwork.cpp)
target_include_directories(vrex_base_posix PUBLIC ${VREX_INCLUDE_DIR})
target_link_libraries(vrex_base_posix PUBLIC vrex_base)
