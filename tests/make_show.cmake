# The tool behind tools/make-show (tests and the demo only, never shipped).
add_executable(make_show ${CMAKE_CURRENT_LIST_DIR}/tools/MakeShow.cpp)
target_link_libraries(make_show PRIVATE testsupport)
