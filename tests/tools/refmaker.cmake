qel_add_deliverable_tests(refmaker LINKS refmakerimport)
if(TARGET refmaker_tests)
  add_dependencies(refmaker_tests refmaker)
endif()
