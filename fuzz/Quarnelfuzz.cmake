# quarnel_add_fuzzer(NAME SOURCES file... LIBS target...)
#
# One harness (a file defining LLVMFuzzerTestOneInput), built two ways:
# - always, as NAME-regress: Regressionmain.cpp feeds it every file of
#   fuzz/corpus/NAME/ and ctest runs that as the test fuzz.NAME (any compiler);
# - with QUARNEL_FUZZ=ON and clang, as the libFuzzer target fuzz-NAME with
#   -fsanitize=fuzzer,address,undefined, and the LIBS get coverage
#   instrumentation so that the fuzzer sees inside them.
# Harness sources are given relative to fuzz/; a missing source or library
# is an error of the configure step. The calls are collected in
# Harnesses.cmake, which fuzz/ and tests/fuzz/ both include; set
# QUARNEL_FUZZ_MODE to "libfuzzer" or "regress" before including it.
set(QUARNEL_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

function(quarnel_add_fuzzer name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LIBS")
  list(TRANSFORM ARG_SOURCES PREPEND ${QUARNEL_FUZZ_DIR}/)
  foreach(lib IN LISTS ARG_LIBS)
    if(NOT TARGET ${lib})
      message(FATAL_ERROR "fuzz harness ${name}: library ${lib} is not defined")
    endif()
  endforeach()
  if(QUARNEL_FUZZ_MODE STREQUAL "regress")
    # One regression main for every runner.
    if(NOT TARGET quarnel_fuzz_regressionmain)
      add_library(quarnel_fuzz_regressionmain STATIC ${QUARNEL_FUZZ_DIR}/Regressionmain.cpp)
    endif()
    add_executable(fuzz-${name}-regress ${ARG_SOURCES})
    target_link_libraries(fuzz-${name}-regress PRIVATE quarnel_fuzz_regressionmain ${ARG_LIBS})
    add_test(NAME fuzz.${name}
             COMMAND fuzz-${name}-regress ${QUARNEL_FUZZ_DIR}/corpus/${name})
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 300)
  elseif(QUARNEL_FUZZ_MODE STREQUAL "libfuzzer")
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      message(WARNING "fuzz-${name} needs clang; skipped")
      return()
    endif()
    add_executable(fuzz-${name} ${ARG_SOURCES})
    target_compile_options(fuzz-${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
    target_link_options(fuzz-${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz-${name} PRIVATE ${ARG_LIBS})
    # Everything else that links an instrumented library (its tests, the
    # regression runners) then needs the sanitizer runtimes too.
    foreach(lib IN LISTS ARG_LIBS)
      target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
      target_link_options(${lib} INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
    endforeach()
  else()
    message(FATAL_ERROR "set QUARNEL_FUZZ_MODE before including Harnesses.cmake")
  endif()
endfunction()
