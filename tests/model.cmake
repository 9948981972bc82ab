qvlb_test(model_test LABEL model SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/model/TransitionTest.cpp)
