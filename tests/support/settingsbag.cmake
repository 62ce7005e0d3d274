file(GLOB settingsbag_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/settingsbag_*.cpp)
qel_add_gtest(settingsbag_tests SOURCES ${settingsbag_test_sources} LINKS settingsbag)
