# The label tests paint text with Qt, so the test programs make the GUI application themselves
# (on the offscreen platform).
find_package(Qt6 REQUIRED COMPONENTS Gui)
qel_add_deliverable_tests(glyphcore LINKS glyphcore Qt6::Gui)
