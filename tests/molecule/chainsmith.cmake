qel_add_deliverable_tests(chainsmith LINKS chainsmith)

if(QELVO_BENCHMARKS AND TARGET chainsmith)
  find_package(benchmark REQUIRED)
  add_executable(chainsmith_bench ${CMAKE_CURRENT_LIST_DIR}/bench_chainsmith.cpp)
  qel_target_defaults(chainsmith_bench)
  target_link_libraries(chainsmith_bench PRIVATE chainsmith benchmark::benchmark_main)
endif()
