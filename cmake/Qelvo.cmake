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

# More environment (VAR=VALUE entries) for the tests of programs that link mmdb2:
# scripts/test-sanitize asks there for allocation stacks that pass through mmdb2's frames.
set(QELVO_MMDB_TEST_ENV "" CACHE STRING "More environment of the tests of programs linking mmdb2")

# qel_links_mmdb2(<var> <libraries...>)
# Whether the libraries, or what they link in turn, include mmdb2.
function(qel_links_mmdb2 var)
  set(queue ${ARGN})
  set(seen "")
  set(found FALSE)
  while(queue)
    list(POP_FRONT queue lib)
    if(lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib MATCHES "^(mmdb2|PkgConfig::MMDB2)$")
      set(found TRUE)
      break()
    endif()
    if(TARGET ${lib})
      get_target_property(type ${lib} TYPE)
      get_target_property(imported ${lib} IMPORTED)
      if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT imported)
        get_target_property(libs ${lib} LINK_LIBRARIES)
        if(libs)
          list(APPEND queue ${libs})
        endif()
      endif()
      get_target_property(libs ${lib} INTERFACE_LINK_LIBRARIES)
      if(libs)
        list(APPEND queue ${libs})
      endif()
    endif()
  endwhile()
  set(${var} ${found} PARENT_SCOPE)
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
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} qeltestharness GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QELVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             QELVO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}")
  qel_links_mmdb2(mmdb ${ARG_LINKS})
  if(mmdb AND QELVO_MMDB_TEST_ENV)
    # Discovery keeps only the first entry of a list-valued property, so the cases get the longer
    # environment from a file that CTest reads after the discovered cases.
    set(env QT_QPA_PLATFORM=offscreen ${ARG_ENV} ${QELVO_MMDB_TEST_ENV})
    set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
    file(WRITE ${env_file}
      "foreach(test IN LISTS ${name}_TESTS)\n"
      "  set_tests_properties(\${test} PROPERTIES ENVIRONMENT [==[${env}]==])\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
  endif()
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
