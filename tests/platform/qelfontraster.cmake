file(GLOB qelfontraster_test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/platform/qelfontraster_*.cpp)
if(qelfontraster_test_sources)
  qel_add_gtest(qelfontraster_tests SOURCES ${qelfontraster_test_sources} LINKS qelfontraster)
endif()
