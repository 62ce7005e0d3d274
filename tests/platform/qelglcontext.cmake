file(GLOB qelglcontext_test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/platform/qelglcontext_*.cpp)
if(qelglcontext_test_sources AND TARGET qelglcontext)
  find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
  find_package(X11 REQUIRED)
  qel_add_gtest(qelglcontext_tests SOURCES ${qelglcontext_test_sources}
                LINKS qelglcontext OpenGL::GL OpenGL::GLX X11::X11)
endif()
