# suite_command(TARGET): an executable a user runs, into build/bin beside the
# deliverables that pcbench starts from its own folder.
function(suite_command name)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()

# suite_benchmark(TARGET): a benchmark, into build/benchmarks.
function(suite_benchmark name)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/benchmarks)
endfunction()

# suite_program(NAME SOURCES...): one deliverable executable. Its text is
# compiled to code page 866, as the console shows it.
function(suite_program name)
  add_executable(${name} ${ARGN})
  suite_command(${name})
  target_compile_options(${name} PRIVATE -fexec-charset=CP866)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE platform)
endfunction()

# suite_bench_tests(NAME SOURCES... RUNS executables... [LIBRARIES libraries...]):
# tests that run the suite's executables on pcbench; they are built first.
function(suite_bench_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;RUNS;LIBRARIES")
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE testsupport ${ARG_LIBRARIES} GTest::gtest_main)
  add_dependencies(${name} pcbench ${ARG_RUNS})
  gtest_discover_tests(${name})
endfunction()
