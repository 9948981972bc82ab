qvlb_test(startup_test LABEL startup SCREEN TIMEOUT 600 SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/startup/AppendedDataTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup/ScreenSaverRunTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup/ExtractAndPlayTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup/ExtractionInputTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup/RunFolderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup/ShowPlayTest.cpp)
# The end-to-end cases run the screen saver itself and the show-making tool,
# and put the test's password checker where the system's would be.
add_dependencies(startup_test make_show fake_password_cpl)
if(TARGET QVLBss)
  add_dependencies(startup_test QVLBss)
endif()
