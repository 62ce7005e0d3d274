# The map scripting module under Debian's interpreter, with a small module of test objects.
if(TARGET _gridlens)
  qel_add_python_module(_gridlens_testkit SOURCES ${CMAKE_CURRENT_LIST_DIR}/_gridlens_testkit.cpp
                        ${CMAKE_CURRENT_LIST_DIR}/_gridlens_testkit_maps.cpp
                        LINKS pyobjref glyphcore geomcore qelglcontext OpenGL::GL gridlens
                              xtalbridge xtalfiles Clipper::core)
  qel_add_python_test(test_gridlens SCRIPT ${CMAKE_CURRENT_LIST_DIR}/test_gridlens.py
                      DEPENDS _gridlens _gridlens_testkit)
  qel_add_python_test(test_gridlens_displayobject
                      SCRIPT ${CMAKE_CURRENT_LIST_DIR}/test_gridlens_displayobject.py
                      DEPENDS _gridlens _gridlens_testkit)
  qel_add_python_test(test_gridlens_maps SCRIPT ${CMAKE_CURRENT_LIST_DIR}/test_gridlens_maps.py
                      DEPENDS _gridlens _gridlens_testkit)
  qel_add_python_test(test_gridlens_proxies SCRIPT ${CMAKE_CURRENT_LIST_DIR}/test_gridlens_proxies.py
                      DEPENDS _gridlens _gridlens_testkit)
  qel_add_python_test(test_gridlens_ownership
                      SCRIPT ${CMAKE_CURRENT_LIST_DIR}/test_gridlens_ownership.py
                      DEPENDS _gridlens _gridlens_testkit)
endif()

# The module computes maps by clipper's FFT in the interpreter's process: single-precision FFTW
# only, by clipper's core.
if(TARGET _gridlens)
  add_test(NAME _gridlens_fftw_single_precision
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/surface/fftw_precision_check.sh
                   ${QELVO_CLIPPER_CORE} $<TARGET_FILE:_gridlens>)
endif()
