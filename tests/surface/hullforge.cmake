qel_add_deliverable_tests(hullforge LINKS hullforge)
# The drawable surface's tests draw in the primitives' off-screen context and capture feedback.
if(TARGET hullforge_tests)
  target_sources(hullforge_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/primitives/glyphcore_support.cpp)
endif()

if(QELVO_BENCHMARKS AND TARGET hullforge)
  find_package(benchmark REQUIRED)
  add_executable(hullforge_bench ${CMAKE_CURRENT_LIST_DIR}/bench_hullforge.cpp)
  qel_target_defaults(hullforge_bench)
  target_link_libraries(hullforge_bench PRIVATE hullforge qeltestharness benchmark::benchmark_main)
endif()

# A real protein's analytic surface beside the molecule model's accessible area.
qel_add_gtest(hullforge_protein_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/analytic_protein_test.cpp
              LINKS hullforge chainsmith)

# hullforge, the map file adapter and clipper's core share one process: none may bring in the
# double-precision FFTW.
if(TARGET hullforge)
  set(_fftw_libs $<TARGET_FILE:hullforge>)
  if(TARGET xtalbridge)
    list(APPEND _fftw_libs $<TARGET_FILE:xtalbridge>)
  endif()
  add_test(NAME hullforge_fftw_single_precision
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/fftw_precision_check.sh ${_fftw_libs}
                   ${QELVO_CLIPPER_CORE})
endif()

if(QELVO_BENCHMARKS AND TARGET hullforge)
  add_executable(hullforge_poisson_bench ${CMAKE_CURRENT_LIST_DIR}/bench_hullforge_poisson.cpp)
  qel_target_defaults(hullforge_poisson_bench)
  target_link_libraries(hullforge_poisson_bench PRIVATE hullforge qeltestharness benchmark::benchmark)
endif()
