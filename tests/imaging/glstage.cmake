qel_add_deliverable_tests(glstage LINKS glstage)

# The unprojection with no drawing context reads no array that no query filled: valgrind (from
# scripts/setup) makes any such read an error. Not under the sanitizers, which valgrind cannot run.
find_program(QELVO_VALGRIND valgrind)
if(TARGET glstage_tests AND QELVO_VALGRIND AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
  add_test(NAME glstage_unprojection_without_context_reads_nothing_unset
           COMMAND ${QELVO_VALGRIND} -q --error-exitcode=1 $<TARGET_FILE:glstage_tests>
                   --gtest_filter=UnprojectionWithoutContext.*)
endif()
