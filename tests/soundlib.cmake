# Our fmod.dll, loaded by name the way the player binds it. The MP3 fixtures
# are encoded at build time by Debian's sox and lame.
find_program(SOX_PROGRAM sox REQUIRED)
find_program(LAME_PROGRAM lame REQUIRED)
set(SOUNDLIB_FIXTURES ${CMAKE_BINARY_DIR}/tests/fixtures)
set(SOUNDLIB_MP3S)
# name | sox output options | seconds
foreach(spec "tone44s;-r;44100;-c;2;2" "tone22m;-r;22050;-c;1;1.5")
  list(GET spec 0 name)
  list(SUBLIST spec 1 4 opts)
  list(GET spec 5 secs)
  add_custom_command(OUTPUT ${SOUNDLIB_FIXTURES}/${name}.mp3
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SOUNDLIB_FIXTURES}
    COMMAND ${SOX_PROGRAM} -q -n ${opts} -b 16 ${SOUNDLIB_FIXTURES}/${name}.wav synth ${secs} sine 440 vol 0.5
    COMMAND ${LAME_PROGRAM} --quiet -b 64 ${SOUNDLIB_FIXTURES}/${name}.wav ${SOUNDLIB_FIXTURES}/${name}.mp3
    COMMAND ${CMAKE_COMMAND} -E rm -f ${SOUNDLIB_FIXTURES}/${name}.wav
    VERBATIM)
  list(APPEND SOUNDLIB_MP3S ${SOUNDLIB_FIXTURES}/${name}.mp3)
endforeach()
add_custom_target(soundlib_fixtures DEPENDS ${SOUNDLIB_MP3S})

qvlb_test(soundlib_test LABEL soundlib SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/soundlib/SoundLibTest.cpp
  LIBS winmm)
add_dependencies(soundlib_test fmod soundlib_fixtures)

# The mix and the clock in-process, from the library's own sources.
file(GLOB SOUNDSTREAM_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/soundlib/*.cpp)
list(FILTER SOUNDSTREAM_TEST_SOURCES EXCLUDE REGEX "/FSound\\.cpp$")
qvlb_test(soundstream_test LABEL soundlib SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/soundlib/SoundStreamTest.cpp ${SOUNDSTREAM_TEST_SOURCES}
  LIBS ${MPG123_LIBRARY} shlwapi winmm)
target_include_directories(soundstream_test PRIVATE ${MPG123_INCLUDE_DIR})
add_dependencies(soundstream_test soundlib_fixtures)
