file(GLOB huemath_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/huemath_*.cpp)
qel_add_gtest(huemath_tests SOURCES ${huemath_test_sources} LINKS huemath)
