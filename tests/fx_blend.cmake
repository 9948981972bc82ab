qvlb_test(effect_blend_test LABEL effects SCREEN SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/effects/BlendWorkTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/effects/BlendTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/EngineEnvironment.cpp)
qvlb_test(effect_push_test LABEL effects SCREEN SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/effects/PushTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/EngineEnvironment.cpp)
qvlb_test(effect_fuse_test LABEL effects SCREEN SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/effects/FuseTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine/EngineEnvironment.cpp)
