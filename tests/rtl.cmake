qvlb_test(rtl_test LABEL rtl SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtl/RtlTest.cpp ${CMAKE_CURRENT_LIST_DIR}/rtl/StreamsTest.cpp)
qvlb_test(settings_test LABEL settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings/SettingsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/settings/FileHelpersTest.cpp)
