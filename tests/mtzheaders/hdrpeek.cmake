qel_add_deliverable_tests(hdrpeek LINKS hdrpeek xtalbridge xtalfiles Clipper::core)
