# The label tests make their labels inside a Qt GUI application (the program's own main).
find_package(Qt6 REQUIRED COMPONENTS Gui)
qel_add_deliverable_tests(hueworks LINKS hueworks Qt6::Gui)
