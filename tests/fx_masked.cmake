file(GLOB FX_MASKED_TEST_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/effects/MaskWorkers*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effects/MaskedBase*.cpp)
qvlb_test(effect_masked_test LABEL effects SCREEN
  SOURCES ${FX_MASKED_TEST_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/engine/EngineEnvironment.cpp)
qvlb_test(effect_block_test LABEL effects SCREEN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/effects/BlockTest.cpp ${CMAKE_CURRENT_LIST_DIR}/engine/EngineEnvironment.cpp)
qvlb_test(effect_diagonal_test LABEL effects SCREEN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/effects/DiagonalTest.cpp ${CMAKE_CURRENT_LIST_DIR}/engine/EngineEnvironment.cpp)
