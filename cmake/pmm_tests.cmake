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
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test Qt6::Widgets pmm_options)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
