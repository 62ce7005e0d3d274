# The ribbon guide data's benchmark (its tests are among chainsmith's).
if(QELVO_BENCHMARKS AND TARGET chainsmith)
  find_package(benchmark REQUIRED)
  add_executable(splineinfo_bench ${CMAKE_CURRENT_LIST_DIR}/bench_splineinfo.cpp)
  qel_target_defaults(splineinfo_bench)
  target_link_libraries(splineinfo_bench PRIVATE chainsmith benchmark::benchmark_main)
endif()
