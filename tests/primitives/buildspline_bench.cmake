# The ribbon builder's benchmark (its tests are among glyphcore's).
if(QELVO_BENCHMARKS AND TARGET glyphcore AND TARGET chainsmith)
  find_package(benchmark REQUIRED)
  add_executable(buildspline_bench ${CMAKE_CURRENT_LIST_DIR}/bench_buildspline.cpp)
  qel_target_defaults(buildspline_bench)
  target_link_libraries(buildspline_bench PRIVATE glyphcore chainsmith atomtint benchmark::benchmark_main)
endif()
