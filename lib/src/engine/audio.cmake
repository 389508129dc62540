# vrexAudio: audio streams, the wave-out device and the Ogg Vorbis decoder.
add_library(vrex_audio STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Win32WaveOut.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VorbisDecoder.cpp)
target_include_directories(vrex_audio PUBLIC ${VREX_INCLUDE_DIR})
target_link_libraries(vrex_audio PUBLIC vrex_base_win32 PkgConfig::VORBIS PRIVATE win32_waveout)
