qel_add_deliverable_tests(chainsmith LINKS chainsmith)

if(QELVO_BENCHMARKS AND TARGET chainsmith)
  find_package(benchmark REQUIRED)
  add_executable(sasarea_bench ${CMAKE_CURRENT_LIST_DIR}/bench_sasarea.cpp)
  qel_target_defaults(sasarea_bench)
  target_link_libraries(sasarea_bench PRIVATE chainsmith benchmark::benchmark_main)
  add_executable(chainsmith_bench ${CMAKE_CURRENT_LIST_DIR}/bench_secstr.cpp)
  qel_target_defaults(chainsmith_bench)
  target_link_libraries(chainsmith_bench PRIVATE chainsmith qeltestharness benchmark::benchmark_main)
endif()

if(QELVO_BENCHMARKS AND TARGET chainsmith)
  find_package(GTest REQUIRED)
  add_executable(hbond_bench ${CMAKE_CURRENT_LIST_DIR}/bench_hbond.cpp)
  qel_target_defaults(hbond_bench)
  target_link_libraries(hbond_bench PRIVATE chainsmith qeltestharness GTest::gtest
                        benchmark::benchmark_main)
endif()
