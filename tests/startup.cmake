qvlb_test(startup_test LABEL startup SCREEN SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup/AppendedDataTest.cpp)
