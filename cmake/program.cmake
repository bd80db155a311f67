# suite_program(NAME SOURCES...): one deliverable executable. Its text is
# compiled to code page 866, as the console shows it.
function(suite_program name)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE -fexec-charset=CP866)
  target_link_libraries(${name} PRIVATE platform)
endfunction()
