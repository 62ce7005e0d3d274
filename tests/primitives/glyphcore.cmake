# The label tests paint text with Qt, so the test programs make the GUI application themselves
# (on the offscreen platform); the second one runs with "-quit".
find_package(Qt6 REQUIRED COMPONENTS Gui)
qel_add_deliverable_tests(glyphcore LINKS glyphcore Qt6::Gui qelglcontext)
qel_add_gtest(glyphcore_quit_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/quit/glyphcore_quit_test.cpp
              LINKS glyphcore Qt6::Gui)

# The writers' pages and scenes go through Ghostscript and POV-Ray (both from scripts/setup); a
# missing program fails those tests.
find_program(QELVO_GHOSTSCRIPT gs)
find_program(QELVO_POVRAY povray)
if(TARGET glyphcore_tests)
  target_compile_definitions(glyphcore_tests PRIVATE QEL_GHOSTSCRIPT="${QELVO_GHOSTSCRIPT}"
                             QEL_POVRAY="${QELVO_POVRAY}")
endif()

if(QELVO_BENCHMARKS AND TARGET glyphcore)
  find_package(benchmark REQUIRED)
  add_executable(bonddraw_bench ${CMAKE_CURRENT_LIST_DIR}/bench_bonddraw.cpp)
  qel_target_defaults(bonddraw_bench)
  target_link_libraries(bonddraw_bench PRIVATE glyphcore benchmark::benchmark_main)
endif()
