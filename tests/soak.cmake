# The damaged-show soak: tools/soak plays damaged shows on the real program
# under several displays of its own (not the suites' shared session).
add_executable(soak_run ${CMAKE_CURRENT_LIST_DIR}/tools/SoakRun.cpp)
add_dependencies(soak_run make_show QVLBss)
add_test(NAME soak COMMAND ${CMAKE_SOURCE_DIR}/tools/soak 30)
set_tests_properties(soak PROPERTIES LABELS soak TIMEOUT 420
  ENVIRONMENT "QVLB_BUILD_DIR=${CMAKE_BINARY_DIR};SOAK_SEED=27;SOAK_JOBS=4")
