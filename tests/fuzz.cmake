# The native fuzz targets (tests/fuzz), built with the host's clang in their
# own folder and run for a bounded number of inputs each. Not a Wine test: no
# emulator, no wine fixture. Its build and jobs load the machine, so it takes
# the screen suites' lock too.
add_test(NAME fuzz COMMAND ${CMAKE_SOURCE_DIR}/tools/fuzz --runs 3000 --jobs 4 --build-dir ${CMAKE_BINARY_DIR}/fuzz)
set_tests_properties(fuzz PROPERTIES LABELS fuzz TIMEOUT 900 RESOURCE_LOCK screen)
