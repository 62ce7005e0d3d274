# The atom colour module under Debian's interpreter, with a small module of test objects.
if(TARGET _atomtint)
  qel_add_python_module(_atomtint_testkit SOURCES ${CMAKE_CURRENT_LIST_DIR}/_atomtint_testkit.cpp
                        LINKS atomtint geomcore huemath pyobjref sgtable mmdb2)
  qel_add_python_test(test_atomtint SCRIPT ${CMAKE_CURRENT_LIST_DIR}/test_atomtint.py
                      DEPENDS _atomtint _atomtint_testkit)
endif()
