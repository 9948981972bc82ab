qvlb_test(rtl_test LABEL rtl SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtl/RtlTest.cpp ${CMAKE_CURRENT_LIST_DIR}/rtl/StreamsTest.cpp)
qvlb_test(settings_test LABEL settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings/SettingsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/settings/FileHelpersTest.cpp)

# A tree with a symbolic link that points out of it; made on the unix side,
# where Wine shows the link as a reparse point.
set(LINKTREE ${CMAKE_BINARY_DIR}/tests/fixtures/linktree)
add_test(NAME settings_linktree_fixture COMMAND sh -c
  "rm -rf '${LINKTREE}' && mkdir -p '${LINKTREE}/outside' '${LINKTREE}/tree/sub' && touch '${LINKTREE}/outside/keep.txt' '${LINKTREE}/tree/sub/a.txt' && ln -s '${LINKTREE}/outside' '${LINKTREE}/tree/link'")
set_tests_properties(settings_linktree_fixture PROPERTIES FIXTURES_SETUP linktree)
set_tests_properties(settings_test PROPERTIES FIXTURES_REQUIRED "wine;linktree")
