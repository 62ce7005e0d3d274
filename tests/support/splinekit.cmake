qel_add_deliverable_tests(splinekit LINKS splinekit)

if(QELVO_BENCHMARKS AND TARGET splinekit)
  find_package(benchmark REQUIRED)
  add_executable(splinekit_bench ${CMAKE_CURRENT_LIST_DIR}/bench_splinekit.cpp)
  qel_target_defaults(splinekit_bench)
  target_link_libraries(splinekit_bench PRIVATE splinekit benchmark::benchmark_main)
endif()
