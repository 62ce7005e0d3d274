# The main job runs headless and says where it wrote its picture.
if(TARGET ribbon_snapshot)
  add_test(NAME ribbon_snapshot_writes_png
           COMMAND ribbon_snapshot ${CMAKE_BINARY_DIR}/ribbon_snapshot_test.png)
  set_tests_properties(ribbon_snapshot_writes_png PROPERTIES
    PASS_REGULAR_EXPRESSION "^Wrote /.*ribbon_snapshot_test\\.png\n$"
    ENVIRONMENT "DISPLAY=")
endif()
