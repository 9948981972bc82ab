qvlb_test(effect_blend_test LABEL effects SCREEN SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/effects/BlendWorkTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effects/BlendTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/EngineEnvironment.cpp)
