qvlb_test(showfile_test LABEL showfile SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/showfile/StreamPrimitivesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/showfile/ScreenMetricsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/showfile/ShowWriterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/showfile/ShowSamples.cpp
  ${CMAKE_CURRENT_LIST_DIR}/showfile/ShowFileLoadTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/showfile/ShowFileEdgeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/showfile/DamagedShowTest.cpp)
