qvlb_test(effect_circle_test LABEL effects SCREEN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/effects/CircleTest.cpp ${CMAKE_CURRENT_LIST_DIR}/engine/EngineEnvironment.cpp)
qvlb_test(effect_interlaced_test LABEL effects SCREEN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/effects/InterlacedTest.cpp ${CMAKE_CURRENT_LIST_DIR}/engine/EngineEnvironment.cpp)
