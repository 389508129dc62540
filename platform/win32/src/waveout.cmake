# Wave-out and events over ALSA, with a clocked null sink when no PCM device
# opens.
add_library(win32_waveout STATIC
  ${CMAKE_CURRENT_LIST_DIR}/waveout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/waveout_alsa.cpp
  ${CMAKE_CURRENT_LIST_DIR}/waveout_events.cpp)
target_link_libraries(win32_waveout PUBLIC win32_standin PRIVATE PkgConfig::ALSA Threads::Threads)
