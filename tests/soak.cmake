# The damaged-show soak: tools/soak plays damaged shows on the real program
# under several displays of its own (not the suites' shared session).
add_executable(soak_run ${CMAKE_CURRENT_LIST_DIR}/tools/SoakRun.cpp)
add_dependencies(soak_run make_show QVLBss)
# A player that shows nothing or ends late, for the soak's self-check.
add_executable(soak_standin WIN32 ${CMAKE_CURRENT_LIST_DIR}/tools/SoakStandIn.cpp)
add_dependencies(soak_run soak_standin)
# The soak keeps several cores busy: it takes the screen suites' lock so that
# their timing is not measured beside it.
add_test(NAME soak COMMAND ${CMAKE_SOURCE_DIR}/tools/soak 30)
set_tests_properties(soak PROPERTIES LABELS soak TIMEOUT 420 RESOURCE_LOCK screen
  ENVIRONMENT "QVLB_BUILD_DIR=${CMAKE_BINARY_DIR};SOAK_SEED=27;SOAK_JOBS=4")
# The soak fails on runs that show nothing or end late on the key.
add_test(NAME soak_selfcheck COMMAND ${CMAKE_SOURCE_DIR}/tools/soak --self-check)
set_tests_properties(soak_selfcheck PROPERTIES LABELS soak TIMEOUT 300 RESOURCE_LOCK screen
  ENVIRONMENT "QVLB_BUILD_DIR=${CMAKE_BINARY_DIR}")
