file(GLOB GOTO_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/goto/*.cpp)
qvlb_test(goto_test LABEL goto SCREEN TIMEOUT 180 SOURCES ${GOTO_TEST_SOURCES}
  ${CMAKE_CURRENT_LIST_DIR}/sound/OurSoundLibrary.cpp)
add_dependencies(goto_test fmod)
