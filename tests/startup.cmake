qvlb_test(startup_test LABEL startup SCREEN TIMEOUT 600 SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/startup/AppendedDataTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup/ScreenSaverRunTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup/ExtractAndPlayTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup/RunFolderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup/ShowPlayTest.cpp)
# The end-to-end cases run the screen saver itself and the show-making tool.
add_dependencies(startup_test make_show)
if(TARGET QVLBss)
  add_dependencies(startup_test QVLBss)
endif()
