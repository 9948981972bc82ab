file(GLOB VCL_CONTROLS_TEST_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/vcl/Controls*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vcl/Forms*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vcl/Thread*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vcl/Timer*.cpp)
qvlb_test(vcl_controls_test LABEL vcl SOURCES ${VCL_CONTROLS_TEST_SOURCES} SCREEN)
qvlb_test(setup_test LABEL settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings/SetupDialogTest.cpp SCREEN)
