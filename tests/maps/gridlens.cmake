qel_add_deliverable_tests(gridlens LINKS gridlens xtalfiles Clipper::core)

# clipper's FFT runs in the map library's process: single-precision FFTW only, by clipper's core.
if(TARGET gridlens)
  add_test(NAME gridlens_fftw_single_precision
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/surface/fftw_precision_check.sh
                   ${QELVO_CLIPPER_CORE} $<TARGET_FILE:gridlens>)
endif()
