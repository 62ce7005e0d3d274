# The EDID probe's functions, compiled in with the registry layer; the module under Python.
if(TARGET _edidprobe)
  qel_add_gtest(_edidprobe_tests
                SOURCES ${CMAKE_CURRENT_LIST_DIR}/_edidprobe_probe.cpp
                        ${CMAKE_SOURCE_DIR}/desktop/_edidprobe/edidprobe.cpp
                LINKS qelregistry)
  qel_add_python_test(test_edidprobe SCRIPT ${CMAKE_CURRENT_LIST_DIR}/test_edidprobe.py
                      DEPENDS _edidprobe)
endif()
