# The main job's pipeline benchmark.
if(QELVO_BENCHMARKS AND TARGET ribbon_snapshot_stages)
  find_package(benchmark REQUIRED)
  add_executable(ribbon_snapshot_bench ${CMAKE_CURRENT_LIST_DIR}/bench_ribbon_snapshot.cpp)
  qel_target_defaults(ribbon_snapshot_bench)
  target_link_libraries(ribbon_snapshot_bench PRIVATE ribbon_snapshot_stages xtalfiles qeltestharness
                        benchmark::benchmark_main)
endif()

# The POV-Ray writers by primitive kind, on scenes the main job builds.
if(QELVO_BENCHMARKS AND TARGET ribbon_snapshot_stages)
  add_executable(scene_writers_bench ${CMAKE_CURRENT_LIST_DIR}/bench_scene_writers.cpp)
  qel_target_defaults(scene_writers_bench)
  target_link_libraries(scene_writers_bench PRIVATE ribbon_snapshot_stages xtalfiles qeltestharness
                        benchmark::benchmark_main)
endif()

# The main job's secondary structure of a CA-only chain from many struct_conf rows.
if(QELVO_BENCHMARKS AND TARGET ribbon_snapshot_stages)
  add_executable(recorded_structure_bench ${CMAKE_CURRENT_LIST_DIR}/bench_recorded_structure.cpp)
  qel_target_defaults(recorded_structure_bench)
  target_link_libraries(recorded_structure_bench PRIVATE ribbon_snapshot_stages qeltestharness benchmark::benchmark_main)
endif()
