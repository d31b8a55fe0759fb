# What the tests need, found once: GoogleTest, Qt Test (with PMM_QT) and MPFR (with GMP) for the
# exact models of the arithmetic and the number forms.
#
# A cross build (scripts/test-arm64.sh) has no MPFR for the other processor: PMM_HAVE_MPFR is then
# off and the tests against MPFR are left out (the same tests pass on this machine, and the other
# processor's output is compared with this one's byte for byte). Natively MPFR is required.
find_package(GTest REQUIRED)
if(PMM_QT)
  find_package(Qt6 REQUIRED COMPONENTS Test)
endif()
find_path(MPFR_INCLUDE_DIR mpfr.h)
find_library(MPFR_LIBRARY mpfr)
find_library(GMP_LIBRARY gmp)
if(MPFR_INCLUDE_DIR AND MPFR_LIBRARY AND GMP_LIBRARY)
  set(PMM_HAVE_MPFR ON)
  add_library(pmm_mpfr INTERFACE)
  target_include_directories(pmm_mpfr INTERFACE ${MPFR_INCLUDE_DIR})
  target_link_libraries(pmm_mpfr INTERFACE ${MPFR_LIBRARY} ${GMP_LIBRARY})
elseif(CMAKE_CROSSCOMPILING)
  set(PMM_HAVE_MPFR OFF)
  message(STATUS "No MPFR for ${CMAKE_SYSTEM_PROCESSOR}: the tests against MPFR are left out")
else()
  message(FATAL_ERROR "The tests need MPFR and GMP (Debian: libmpfr-dev libgmp-dev); "
                      "run scripts/setup.sh, or configure with -DBUILD_TESTING=OFF")
endif()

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
