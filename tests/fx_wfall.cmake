qvlb_test(effect_waterfall_test LABEL effects SCREEN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/effects/WaterfallTest.cpp ${CMAKE_CURRENT_LIST_DIR}/engine/EngineEnvironment.cpp)
