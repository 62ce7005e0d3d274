# Build helpers shared by every deliverable.

# The extension modules are built for Debian's interpreter, never another one on the PATH.
set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Interpreter the extension modules are built for")

set(QELVO_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# Several results are stated to the last bit: no fused or reordered floating-point arithmetic.
set(QELVO_FP_FLAGS -ffp-contract=off -fno-fast-math)

# qel_add_library(<name> SOURCES ... [LINKS ...] [PRIVATE_LINKS ...])
# A shared library that exports only what carries QEL_EXPORT.
function(qel_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  qel_target_defaults(${name})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()

# qel_add_python_module(<name> SOURCES ... [LINKS ...])
# An extension module for Debian's Python 3, named <name> (e.g. _settingsbag), built next to the libraries.
function(qel_add_python_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  if(NOT TARGET Python3::Module)
    find_package(Python3 REQUIRED COMPONENTS Interpreter Development.Module)
  endif()
  Python3_add_library(${name} MODULE WITH_SOABI ${ARG_SOURCES})
  qel_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/python)
endfunction()

# qel_clipper_core(): the imported target Clipper::core, clipper's core library from the unpacked
# prefix QELVO_CLIPPER_PREFIX; a configuration error when it is not there.
function(qel_clipper_core)
  if(TARGET Clipper::core)
    return()
  endif()
  find_library(QELVO_CLIPPER_CORE clipper-core PATHS ${QELVO_CLIPPER_PREFIX}/lib NO_DEFAULT_PATH)
  if(NOT QELVO_CLIPPER_CORE)
    message(FATAL_ERROR "clipper core not found under ${QELVO_CLIPPER_PREFIX} (run scripts/setup)")
  endif()
  add_library(Clipper::core SHARED IMPORTED GLOBAL)
  set_target_properties(Clipper::core PROPERTIES
    IMPORTED_LOCATION ${QELVO_CLIPPER_CORE}
    INTERFACE_INCLUDE_DIRECTORIES ${QELVO_CLIPPER_PREFIX}/include)
endfunction()

function(qel_target_defaults name)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
  target_compile_options(${name} PRIVATE ${QELVO_WARNINGS} ${QELVO_FP_FLAGS})
endfunction()

# qel_add_fuzzer(<name> SOURCES ... [LINKS ...])
# A libFuzzer program built with the address and undefined-behaviour sanitizers; the sources
# include the library's own, so the sanitizers see them too. Needs clang.
function(qel_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QELVO_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  qel_target_defaults(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -g)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
endfunction()

# Most of the build's time goes into the test programs. They are optimised only as far as keeps
# them quick to compile and to debug (the libraries they test keep the build type's level), and
# a program of many sources parses GoogleTest and the standard headers most of them include once,
# in its own precompiled header (one per program, so that it always matches the program's flags).
set(QELVO_TEST_PCH_SOURCES 8 CACHE STRING
    "Test programs of at least this many sources get a precompiled header (0: none)")
function(qel_test_build_options name)
  target_compile_options(${name} PRIVATE -Og)
  list(LENGTH ARGN count)
  if(QELVO_TEST_PCH_SOURCES GREATER 0 AND count GREATER_EQUAL QELVO_TEST_PCH_SOURCES)
    set(headers <gtest/gtest.h> <algorithm> <array> <cmath> <cstdint> <cstring> <fstream>
                <functional> <limits> <map> <memory> <set> <sstream> <string> <vector>)
    list(TRANSFORM headers REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
    target_precompile_headers(${name} PRIVATE ${headers})
    # Without its build time in the header, clang's precompiled header can be cached.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      target_compile_options(${name} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
  endif()
endfunction()

# qel_add_gtest(<name> SOURCES ... LINKS ... [ENV VAR=VALUE ...])
# A GoogleTest program registered with CTest as one test per case.
function(qel_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;ENV" ${ARGN})
  foreach(lib IN LISTS ARG_LINKS)
    if(NOT TARGET ${lib} AND NOT lib MATCHES "::|^-")
      message(STATUS "Skipping ${name}: ${lib} is not configured")
      return()
    endif()
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  qel_target_defaults(${name})
  qel_test_build_options(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} qeltestharness GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QELVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             QELVO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}")
endfunction()

# qel_add_deliverable_tests(<deliverable> LINKS ...)
# The test program <deliverable>_tests from every <deliverable>_*.cpp beside the calling .cmake file.
function(qel_add_deliverable_tests deliverable)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${deliverable}_*.cpp)
  if(sources)
    qel_add_gtest(${deliverable}_tests SOURCES ${sources} LINKS ${ARG_LINKS})
  endif()
endfunction()

# More environment (VAR=VALUE entries) for the Python module tests: scripts/test-sanitize
# preloads the sanitizer runtimes there, since the interpreter is not built with them.
set(QELVO_PYTHON_TEST_ENV "" CACHE STRING "More environment of the Python module tests")

# qel_add_python_test(<name> SCRIPT <file.py> DEPENDS <module targets...>)
# Runs a unittest script with Debian's interpreter against the built modules.
function(qel_add_python_test name)
  cmake_parse_arguments(ARG "" "SCRIPT" "DEPENDS" ${ARGN})
  foreach(dep IN LISTS ARG_DEPENDS)
    if(NOT TARGET ${dep})
      message(STATUS "Skipping ${name}: ${dep} is not configured")
      return()
    endif()
  endforeach()
  add_test(NAME ${name} COMMAND /usr/bin/python3 -B ${ARG_SCRIPT} -v)
  set(env "PYTHONPATH=${CMAKE_BINARY_DIR}/python;LD_LIBRARY_PATH=${CMAKE_BINARY_DIR}/lib;QELVO_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  list(APPEND env ${QELVO_PYTHON_TEST_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
endfunction()

# qel_add_valgrind_test(<name> <test program target> <gtest filter>)
# Runs the cases of a test program under valgrind (from scripts/setup), any read of an unset
# value an error. Not under the sanitizers, which valgrind cannot run alongside.
function(qel_add_valgrind_test name target filter)
  find_program(QELVO_VALGRIND valgrind)
  if(TARGET ${target} AND QELVO_VALGRIND AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
    add_test(NAME ${name} COMMAND ${QELVO_VALGRIND} -q --error-exitcode=1 $<TARGET_FILE:${target}>
                                  --gtest_filter=${filter})
  endif()
endfunction()
