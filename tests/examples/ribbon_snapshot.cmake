# The main job runs headless and says where it wrote its picture and its POV-Ray scene.
if(TARGET ribbon_snapshot)
  add_test(NAME ribbon_snapshot_writes_png
           COMMAND ribbon_snapshot ${CMAKE_BINARY_DIR}/ribbon_snapshot_test.png)
  set_tests_properties(ribbon_snapshot_writes_png PROPERTIES
    PASS_REGULAR_EXPRESSION "Bonds: [0-9]+.*Wrote /[^\n]*ribbon_snapshot_test\\.png \\([0-9.]+ ms\\)\n.*Wrote /[^\n]*ribbon_snapshot_test\\.pov \\([0-9.]+ ms\\)\n$"
    ENVIRONMENT "DISPLAY=")
endif()

# The picture itself: size, helix and strand ribbon colours and element-coloured sticks; the
# POV-Ray scene rendered by POV-Ray (from scripts/setup); unreadable input and a failed write;
# outputs that are not the job's to replace and refusals before the work;
# the molecular surface and the density of a map and an MTZ file written from the model.
find_program(QELVO_POVRAY povray)
if(TARGET ribbon_snapshot AND TARGET pixfile)
  qel_add_gtest(ribbon_snapshot_tests SOURCES ${CMAKE_SOURCE_DIR}/tests/examples/ribbon_snapshot_test.cpp
                ${CMAKE_SOURCE_DIR}/tests/examples/ribbon_snapshot_scene_test.cpp
                ${CMAKE_SOURCE_DIR}/tests/examples/ribbon_snapshot_layers_test.cpp
                ${CMAKE_SOURCE_DIR}/tests/examples/ribbon_snapshot_scripts_test.cpp
                ${CMAKE_SOURCE_DIR}/tests/examples/ribbon_snapshot_crystal_test.cpp
                ${CMAKE_SOURCE_DIR}/tests/examples/ribbon_snapshot_framing_test.cpp
                ${CMAKE_SOURCE_DIR}/tests/examples/ribbon_snapshot_residues_test.cpp
                ${CMAKE_SOURCE_DIR}/tests/examples/ribbon_snapshot_pinned_test.cpp
                ${CMAKE_SOURCE_DIR}/tests/examples/ribbon_snapshot_refusals_test.cpp
                ${CMAKE_SOURCE_DIR}/tests/examples/ribbon_snapshot_memory_test.cpp
                LINKS pixfile ribbon_snapshot_stages xtalfiles)
  target_compile_definitions(ribbon_snapshot_tests PRIVATE
                             RIBBON_SNAPSHOT="$<TARGET_FILE:ribbon_snapshot>"
                             QEL_POVRAY="${QELVO_POVRAY}")
  add_dependencies(ribbon_snapshot_tests ribbon_snapshot)
  # Probes preloaded into the program, each named to the tests by its macro: open says on standard
  # error when a map file is opened; limit limits the address space once a given stage line is
  # printed or a given file opened; relax keeps the relaxation of the surface's potential from
  # converging; signal raises a signal once a file takes a given name (or fails that naming); exit
  # ends the program with exit once a given stage line is printed; deflate denies zlib's
  # compressor its memory.
  foreach(probe open limit relax signal exit deflate)
    add_library(ribbon_snapshot_${probe}_probe MODULE ${CMAKE_SOURCE_DIR}/tests/examples/${probe}_probe.c)
    target_link_libraries(ribbon_snapshot_${probe}_probe PRIVATE ${CMAKE_DL_LIBS})
    string(TOUPPER ${probe} _qel_probe)
    target_compile_definitions(ribbon_snapshot_tests PRIVATE
                               ${_qel_probe}_PROBE="$<TARGET_FILE:ribbon_snapshot_${probe}_probe>")
    add_dependencies(ribbon_snapshot_tests ribbon_snapshot_${probe}_probe)
  endforeach()
endif()
