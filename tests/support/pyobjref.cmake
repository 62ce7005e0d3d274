if(TARGET pyobjref)
  find_package(Python3 REQUIRED COMPONENTS Interpreter Development.Embed)
  qel_add_deliverable_tests(pyobjref LINKS pyobjref Python3::Python)
endif()
