file(GLOB tinyutil_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tinyutil_*.cpp)
qel_add_gtest(tinyutil_tests SOURCES ${tinyutil_test_sources} LINKS tinyutil)
