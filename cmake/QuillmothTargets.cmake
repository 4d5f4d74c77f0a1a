# Shared target helpers: every library, program, test and benchmark is declared through these so
# that warnings, output folders and test discovery stay the same everywhere.

function(qm_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion)
    if(QM_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

# qm_library(NAME SOURCES ... [DEPS ...]) — a static library with its public headers in include/.
function(qm_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  qm_target_defaults(${name})
endfunction()

# qm_program(NAME SOURCES ... [DEPS ...]) — an executable written to build/bin.
function(qm_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${QM_BIN_DIR}")
  qm_target_defaults(${name})
endfunction()

# qm_test(NAME SOURCES ... [DEPS ...] [LABELS ...]) — a GoogleTest binary registered with CTest.
function(qm_test name)
  if(NOT QM_BUILD_TESTS OR EMSCRIPTEN)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  qm_target_defaults(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# qm_benchmark(NAME SOURCES ... [DEPS ...]) — a Google Benchmark binary, run by `make bench`.
function(qm_benchmark name)
  if(NOT QM_BUILD_BENCH OR EMSCRIPTEN)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  add_dependencies(benchmarks ${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
  qm_target_defaults(${name})
endfunction()
