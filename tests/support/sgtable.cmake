qel_add_deliverable_tests(sgtable LINKS sgtable Clipper::core)
if(TARGET sgtable_tests)
  # A program run against an installed copy of the library.
  add_executable(sgtable_probe ${CMAKE_CURRENT_LIST_DIR}/sgtable_probe/probe.cpp)
  qel_target_defaults(sgtable_probe)
  target_link_libraries(sgtable_probe PRIVATE sgtable)
  add_dependencies(sgtable_tests sgtable_probe make_sgtable)
  target_compile_definitions(sgtable_tests PRIVATE QEL_CMAKE_COMMAND="${CMAKE_COMMAND}")
endif()
