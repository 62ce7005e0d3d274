qel_add_deliverable_tests(padinput LINKS padinput qeljoystick)
if(TARGET _padinput)
  qel_add_python_test(test_padinput SCRIPT ${CMAKE_CURRENT_LIST_DIR}/test_padinput.py
                      DEPENDS _padinput)
endif()
