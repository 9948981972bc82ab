# SCREEN: the thumbnail test answers a message box on the shared display.
qvlb_test(model_test LABEL model SCREEN SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/model/TransitionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model/SlideShowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model/SlidePartsTest.cpp)
