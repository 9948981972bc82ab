qvlb_test(zip_test LABEL zip SOURCES ${CMAKE_CURRENT_LIST_DIR}/zip/ZipMasterTest.cpp)
