qvlb_test(effect_roll_test LABEL effects SCREEN SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/effects/RollTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/EngineEnvironment.cpp)
qvlb_test(effect_drip_test LABEL effects SCREEN SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/effects/DripTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/EngineEnvironment.cpp)
