# The page tests draw a real page with glyphcore's writers and run it through Ghostscript (from
# scripts/setup); a missing program fails them.
find_program(QELVO_GHOSTSCRIPT gs)
qel_add_deliverable_tests(inkpage LINKS inkpage glyphcore)
if(TARGET inkpage_tests)
  target_compile_definitions(inkpage_tests PRIVATE QEL_GHOSTSCRIPT="${QELVO_GHOSTSCRIPT}")
endif()

if(QELVO_BENCHMARKS AND TARGET inkpage)
  find_package(benchmark REQUIRED)
  add_executable(zsortps_bench ${CMAKE_CURRENT_LIST_DIR}/bench_zsortps.cpp)
  qel_target_defaults(zsortps_bench)
  target_link_libraries(zsortps_bench PRIVATE inkpage qeltestharness benchmark::benchmark_main)
endif()
