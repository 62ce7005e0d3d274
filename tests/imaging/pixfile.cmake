file(GLOB pixfile_test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/imaging/pixfile_*.cpp)
if(pixfile_test_sources)
  qel_add_gtest(pixfile_tests SOURCES ${pixfile_test_sources} LINKS pixfile)
endif()
