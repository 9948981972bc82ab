qvlb_test(effect_slide_test LABEL effects SCREEN SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/effects/SlideTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/EngineEnvironment.cpp)
qvlb_test(effect_wipe_test LABEL effects SCREEN SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/effects/WipeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/EngineEnvironment.cpp)
