# Normal mode timings (Google Benchmark, never a timed test).
if(QELVO_BENCHMARKS AND TARGET chainsmith)
  find_package(benchmark REQUIRED)
  add_executable(nma_bench ${CMAKE_CURRENT_LIST_DIR}/bench_nma.cpp)
  qel_target_defaults(nma_bench)
  target_link_libraries(nma_bench PRIVATE chainsmith geomcore benchmark::benchmark_main)
endif()
