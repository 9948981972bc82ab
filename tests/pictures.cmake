# Picture fixtures are written at build time by Debian's ImageMagick and netpbm.
set(PICTURES_FIXTURES ${CMAKE_BINARY_DIR}/tests/pictures_fixtures)
add_custom_command(OUTPUT ${PICTURES_FIXTURES}/stamp
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/pictures/make_fixtures.sh ${PICTURES_FIXTURES}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/pictures/make_fixtures.sh
  COMMENT "Writing picture fixtures")
add_custom_target(pictures_fixtures ALL DEPENDS ${PICTURES_FIXTURES}/stamp)

file(GLOB PICTURES_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/pictures/*.cpp)
qvlb_test(pictures_test LABEL pictures SOURCES ${PICTURES_TEST_SOURCES})
target_link_libraries(pictures_test PRIVATE vfw32)
add_dependencies(pictures_test pictures_fixtures)
