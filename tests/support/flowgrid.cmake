file(GLOB flowgrid_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/flowgrid_*.cpp)
qel_add_gtest(flowgrid_tests SOURCES ${flowgrid_test_sources} LINKS flowgrid)
