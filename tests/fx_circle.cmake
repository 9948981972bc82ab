qvlb_test(effect_circle_test LABEL effects SCREEN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/effects/CircleTest.cpp ${CMAKE_CURRENT_LIST_DIR}/engine/EngineEnvironment.cpp)
