qel_add_deliverable_tests(glstage LINKS glstage)

# The unprojection with no drawing context reads no array that no query filled.
qel_add_valgrind_test(glstage_unprojection_without_context_reads_nothing_unset glstage_tests
                      UnprojectionWithoutContext.*)
