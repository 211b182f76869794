# Helpers every program folder uses.
#
# add_suite_program(<name> [SUPPORT] [LIBS <libs...>])
#   In the calling folder: every *.cpp except main.cpp and *_test.cpp goes into
#   the module library <name>_lib; main.cpp becomes the program <name>; every
#   *_test.cpp goes into the GoogleTest binary <name>_test (label unit); every
#   folder tests/<case>/ holding a file "cmd" becomes an end-to-end test (label e2e).
function(add_suite_program name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(lib_sources)
  set(test_sources)
  foreach(src ${all_sources})
    get_filename_component(fname ${src} NAME)
    if(fname MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${src})
    elseif(NOT fname STREQUAL "main.cpp")
      list(APPEND lib_sources ${src})
    endif()
  endforeach()
  add_library(${name}_lib STATIC ${lib_sources})
  target_include_directories(${name}_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_lib PUBLIC support ${ARG_LIBS})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    add_executable(${name} main.cpp)
    target_link_libraries(${name} PRIVATE ${name}_lib)
  endif()
  if(test_sources)
    suite_unit_tests(${name}_test ${test_sources})
    target_link_libraries(${name}_test PRIVATE ${name}_lib)
  endif()
  suite_e2e_cases(${name} ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endfunction()

# suite_unit_tests(<target> <sources...>): a GoogleTest binary registered with ctest.
function(suite_unit_tests target)
  add_executable(${target} ${ARGN} ${CMAKE_SOURCE_DIR}/tests/gtest_main.cpp)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-bin)
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    SUITE_BIN_DIR="${SUITE_BIN_DIR}" SUITE_DATA_DIR="${SUITE_DATA_DIR}"
    SUITE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${target} PROPERTIES LABELS unit
    DISCOVERY_TIMEOUT 60)
endfunction()

# suite_e2e_cases(<prefix> <dir>): one ctest test per case folder holding "cmd".
function(suite_e2e_cases prefix dir)
  if(NOT EXISTS ${dir})
    return()
  endif()
  file(GLOB cases LIST_DIRECTORIES true ${dir}/*)
  foreach(case ${cases})
    if(IS_DIRECTORY ${case} AND EXISTS ${case}/cmd)
      get_filename_component(case_name ${case} NAME)
      add_test(NAME e2e.${prefix}.${case_name}
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/run_e2e.py
                --bin ${SUITE_BIN_DIR} --case ${case})
      set_tests_properties(e2e.${prefix}.${case_name} PROPERTIES LABELS e2e)
    endif()
  endforeach()
endfunction()
