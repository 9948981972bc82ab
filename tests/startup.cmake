qvlb_test(startup_test LABEL startup SCREEN TIMEOUT 600 SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/startup/AppendedDataTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup/ScreenSaverRunTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup/LongShowRunTest.cpp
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
# The README's word on which Windows the program runs on rests on its import
# table (no Wine: it reads the file).
if(TARGET QVLBss)
  add_test(NAME imports COMMAND ${CMAKE_SOURCE_DIR}/tools/check-imports --self-test $<TARGET_FILE:QVLBss>)
  set_tests_properties(imports PROPERTIES LABELS imports TIMEOUT 60)
endif()
