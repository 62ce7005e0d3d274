qel_add_deliverable_tests(atomtint LINKS atomtint)

if(QELVO_BENCHMARKS AND TARGET atomtint)
  find_package(benchmark REQUIRED)
  add_executable(atomtint_bench ${CMAKE_CURRENT_LIST_DIR}/bench_atomtint.cpp)
  qel_target_defaults(atomtint_bench)
  target_link_libraries(atomtint_bench PRIVATE atomtint benchmark::benchmark_main)
endif()
