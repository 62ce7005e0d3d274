file(GLOB glstage_test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/imaging/glstage_*.cpp)
if(glstage_test_sources AND TARGET glstage)
  qel_add_gtest(glstage_tests SOURCES ${glstage_test_sources} LINKS glstage)
endif()
