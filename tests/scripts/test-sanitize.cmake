# The sanitizer run's sorting of failed tests (scripts/sanitize_log.py) on fabricated ctest logs,
# and the script's decisions with its build steps and ctest stood in for.
qel_add_python_test(test_sanitize_log SCRIPT ${CMAKE_CURRENT_LIST_DIR}/test_sanitize_log.py)
