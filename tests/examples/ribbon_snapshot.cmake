# The main job runs headless and says where it wrote its picture, after the transparency pass's
# timings.
if(TARGET ribbon_snapshot)
  add_test(NAME ribbon_snapshot_writes_png
           COMMAND ribbon_snapshot ${CMAKE_BINARY_DIR}/ribbon_snapshot_test.png)
  set_tests_properties(ribbon_snapshot_writes_png PROPERTIES
    PASS_REGULAR_EXPRESSION "Time for GetPrimitives[^\n]*\nTime for setup sort[^\n]*\nTime for sort[^\n]*\nTime for draw[^\n]*\nTime for transparency[^\n]*\nWrote /.*ribbon_snapshot_test\\.png\n$"
    ENVIRONMENT "DISPLAY=")
endif()

# The picture itself: size, one ribbon in each quarter, colours along the ribbons, grey inner
# faces, the ball-and-stick chain, the see-through strip and the label; and a failed write.
if(TARGET ribbon_snapshot AND TARGET pixfile)
  qel_add_gtest(ribbon_snapshot_tests SOURCES ${CMAKE_SOURCE_DIR}/tests/examples/ribbon_snapshot_test.cpp
                LINKS pixfile)
  target_compile_definitions(ribbon_snapshot_tests PRIVATE
                             RIBBON_SNAPSHOT="$<TARGET_FILE:ribbon_snapshot>")
  add_dependencies(ribbon_snapshot_tests ribbon_snapshot)
endif()
