qel_add_deliverable_tests(winqelvo LINKS winqelvolaunch)
if(TARGET winqelvo_tests)
  add_dependencies(winqelvo_tests winqelvo)
endif()
