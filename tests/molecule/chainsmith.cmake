qel_add_deliverable_tests(chainsmith LINKS chainsmith)

if(QELVO_BENCHMARKS AND TARGET chainsmith)
  find_package(benchmark REQUIRED)
  add_executable(sasarea_bench ${CMAKE_CURRENT_LIST_DIR}/bench_sasarea.cpp)
  qel_target_defaults(sasarea_bench)
  target_link_libraries(sasarea_bench PRIVATE chainsmith benchmark::benchmark_main)
endif()
