qel_add_deliverable_tests(chainsmith LINKS chainsmith)

if(QELVO_BENCHMARKS AND TARGET chainsmith)
  find_package(benchmark REQUIRED)
  add_executable(chainsmith_bench ${CMAKE_CURRENT_LIST_DIR}/bench_secstr.cpp)
  qel_target_defaults(chainsmith_bench)
  target_link_libraries(chainsmith_bench PRIVATE chainsmith qeltestharness benchmark::benchmark_main)
endif()
