qvlb_test(effect_pan_test LABEL effects SCREEN SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/effects/PanTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/EngineEnvironment.cpp)
qvlb_test(effect_float_test LABEL effects SCREEN SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/effects/FloatTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/EngineEnvironment.cpp)
