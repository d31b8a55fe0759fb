# What the tests need, found once: GoogleTest, Qt Test and MPFR (with GMP) for the exact
# models of the arithmetic and the number forms.
find_package(GTest REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Test)
find_path(MPFR_INCLUDE_DIR mpfr.h)
find_library(MPFR_LIBRARY mpfr)
find_library(GMP_LIBRARY gmp)
if(NOT MPFR_INCLUDE_DIR OR NOT MPFR_LIBRARY OR NOT GMP_LIBRARY)
  message(FATAL_ERROR "The tests need MPFR and GMP (Debian: libmpfr-dev libgmp-dev); "
                      "run scripts/setup.sh, or configure with -DBUILD_TESTING=OFF")
endif()
add_library(pmm_mpfr INTERFACE)
target_include_directories(pmm_mpfr INTERFACE ${MPFR_INCLUDE_DIR})
target_link_libraries(pmm_mpfr INTERFACE ${MPFR_LIBRARY} ${GMP_LIBRARY})

# pmm_add_gtest(name SOURCES a.cpp ... LIBS target ...): one GoogleTest executable, one CTest test.
function(pmm_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main pmm_options)
  add_test(NAME ${name} COMMAND ${name})
endfunction()

# pmm_add_qtest(name SOURCES a.cpp ... LIBS target ...): one Qt Test executable, run offscreen.
function(pmm_add_qtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  pmm_use_qt(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test pmm_options)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
