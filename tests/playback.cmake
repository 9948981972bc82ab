file(GLOB PLAYBACK_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/playback/*.cpp)
qvlb_test(playback_test LABEL playback SCREEN SOURCES ${PLAYBACK_TEST_SOURCES} LIBS psapi)

# The password checker the tests put where the system's would be.
add_library(fake_password_cpl SHARED ${CMAKE_CURRENT_LIST_DIR}/playback/fakecpl/FakePasswordCpl.c)
set_target_properties(fake_password_cpl PROPERTIES PREFIX "" OUTPUT_NAME "PASSWORD" SUFFIX ".CPL"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/fakecpl)
target_link_options(fake_password_cpl PRIVATE -static-libgcc -Wl,--kill-at)
add_dependencies(playback_test fake_password_cpl)
# The end-to-end tests run the built screen saver with shows made by make_show.
add_dependencies(playback_test make_show QVLBss fmod soundlib_fixtures)
