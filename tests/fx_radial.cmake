qvlb_test(effect_radial_test LABEL effects SCREEN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/effects/RadialTest.cpp ${CMAKE_CURRENT_LIST_DIR}/engine/EngineEnvironment.cpp)
