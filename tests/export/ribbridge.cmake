# The RIB tests read every output back with a small RIB reader of their own
# (ribbridge_ribreader.*): no RIB renderer is packaged for Debian.
qel_add_deliverable_tests(ribbridge LINKS ribbridge gridlens xtalfiles Clipper::core)
# The primitives' writers and frames of glyphcore's own tests.
if(TARGET ribbridge_tests)
  target_sources(ribbridge_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/primitives/glyphcore_support.cpp)
endif()

if(QELVO_BENCHMARKS AND TARGET ribbridge)
  find_package(benchmark REQUIRED)
  add_executable(ribbridge_bench ${CMAKE_CURRENT_LIST_DIR}/bench_ribbridge.cpp)
  qel_target_defaults(ribbridge_bench)
  target_link_libraries(ribbridge_bench PRIVATE ribbridge qeltestharness benchmark::benchmark_main)
endif()
