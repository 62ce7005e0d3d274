file(GLOB geomcore_test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/geometry/geomcore_*.cpp)
if(geomcore_test_sources)
  qel_add_gtest(geomcore_tests SOURCES ${geomcore_test_sources} LINKS geomcore)
endif()
