file(GLOB splinekit_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/splinekit_*.cpp)
qel_add_gtest(splinekit_tests SOURCES ${splinekit_test_sources} LINKS splinekit)
