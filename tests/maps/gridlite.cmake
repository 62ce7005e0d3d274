qel_add_deliverable_tests(gridlite LINKS gridlite)
# The drawing tests draw in the primitives' off-screen context and capture feedback; the
# exports go through Ghostscript and POV-Ray (both from scripts/setup).
find_program(QELVO_GHOSTSCRIPT gs)
find_program(QELVO_POVRAY povray)
if(TARGET gridlite_tests)
  target_sources(gridlite_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/primitives/glyphcore_support.cpp)
  target_compile_definitions(gridlite_tests PRIVATE QEL_GHOSTSCRIPT="${QELVO_GHOSTSCRIPT}"
                             QEL_POVRAY="${QELVO_POVRAY}")
endif()

# A drag with no drawing context reads no array that no query filled.
qel_add_valgrind_test(gridlite_drag_without_context_reads_nothing_unset gridlite_tests MapDragWithoutContext.*)

# gridlite is the map display without crystallography: it must not need clipper, xtalbridge or
# FFTW at load time.
if(TARGET gridlite)
  add_test(NAME gridlite_links_no_crystallography
           COMMAND sh -c "n=$(readelf -d \"$0\" | grep NEEDED) && echo \"$n\" | grep -q libgeomcore && ! echo \"$n\" | grep -qiE 'clipper|xtalbridge|fftw'"
                   $<TARGET_FILE:gridlite>)
endif()

if(QELVO_BENCHMARKS AND TARGET gridlite)
  find_package(benchmark REQUIRED)
  add_executable(gridlite_bench ${CMAKE_CURRENT_LIST_DIR}/bench_gridlite.cpp)
  qel_target_defaults(gridlite_bench)
  target_link_libraries(gridlite_bench PRIVATE gridlite benchmark::benchmark_main)
endif()
