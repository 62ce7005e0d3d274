file(GLOB fontstash_test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/imaging/fontstash_*.cpp)
if(fontstash_test_sources)
  qel_add_gtest(fontstash_tests SOURCES ${fontstash_test_sources} LINKS fontstash qelfontraster)
endif()
