qel_add_deliverable_tests(xtalbridge LINKS xtalbridge xtalfiles Clipper::core)
