# The sanitizer build (make sanitize, make fuzz): configured with QUINTARA_SANITIZE=ON and clang
# flags from fuzz/fuzz.mk, it builds only the native tests and the fuzz targets, not the window.
#
# One fuzz target is one line below: quintara_fuzz_target(<name> <libraries>), with its source in
# fuzz/<name>.fuzz.cpp and its seed corpus in fuzz/corpus/<name>/ (make finds it there).
if(NOT QUINTARA_SANITIZE)
  return()
endif()

add_custom_target(sanitized)
add_dependencies(sanitized native_tests)

function(quintara_fuzz_target name)
  add_executable(fuzz_${name} EXCLUDE_FROM_ALL ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${name}.fuzz.cpp)
  target_link_libraries(fuzz_${name} PRIVATE ${ARGN})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(sanitized fuzz_${name})
endfunction()

quintara_fuzz_target(backup_check quintara_core)
quintara_fuzz_target(navigation quintara_core)
quintara_fuzz_target(page_storage quintara_webext_core)
quintara_fuzz_target(updater_manifest quintara_updater)
quintara_fuzz_target(updater_signature quintara_updater)
quintara_fuzz_target(updater_archive quintara_updater)
