file(GLOB haltflag_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/haltflag_*.cpp)
qel_add_gtest(haltflag_tests SOURCES ${haltflag_test_sources} LINKS haltflag)
