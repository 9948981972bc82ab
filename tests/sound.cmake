# TSound and the playback window's sound rules, against a stand-in library
# whose clock the tests move, and against our fmod.dll in real time.
qvlb_test(sound_test LABEL sound SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sound/FakeSoundLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound/OurSoundLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound/SoundTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound/SoundScheduleTest.cpp)
add_dependencies(sound_test fmod)

# Sounds in a playing show; the window and the extraction use the display.
qvlb_test(sound_show_test LABEL sound SCREEN SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sound/OurSoundLibrary.cpp ${CMAKE_CURRENT_LIST_DIR}/sound/SoundShowTest.cpp)
add_dependencies(sound_show_test fmod)
