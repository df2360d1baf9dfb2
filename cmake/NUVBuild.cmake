# Shared compile settings for every target of the tree.
set(NUV_WARNINGS -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Woverloaded-virtual
    -Wno-unused-parameter)
# GCC 12 takes std::string concatenation in Release builds for overlapping copies (its bug
# 105329); the warning is noise there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND NUV_WARNINGS -Wno-restrict)
endif()
if(NUV_WERROR)
  list(APPEND NUV_WARNINGS -Werror)
  # GCC 12 reports these from inlined standard-library and Boost code at -O3 (false positives
  # that no SYSTEM include silences, as the middle end emits them): warnings, never errors.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND NUV_WARNINGS -Wno-error=restrict -Wno-error=maybe-uninitialized
         -Wno-error=stringop-overflow)
  endif()
endif()

if(NUV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzzing instruments the whole tree for coverage; only the fuzz programs link libFuzzer.
if(NUV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "NUV_FUZZ needs clang: configure with CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# nuv_library(NAME <target> [SHARED|STATIC] SOURCES ... DEPS ... [PRIVATE_DEPS ...] [SYSTEM_DEPS ...])
# Host libraries are shared so that process-wide state (the interface dictionary, the
# session) exists once, whether reached from the runtime, the module or a test.
function(nuv_library)
  cmake_parse_arguments(A "STATIC" "NAME" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(A_STATIC)
    add_library(${A_NAME} STATIC ${A_SOURCES})
  else()
    add_library(${A_NAME} SHARED ${A_SOURCES})
  endif()
  target_compile_options(${A_NAME} PRIVATE ${NUV_WARNINGS})
  target_include_directories(${A_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${A_NAME} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY NUV_HOST_TARGETS ${A_NAME})
endfunction()

# nuv_test(NAME <target> SOURCES ... DEPS ...): a GoogleTest program registered with CTest.
function(nuv_test)
  cmake_parse_arguments(A "" "NAME;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_compile_options(${A_NAME} PRIVATE ${NUV_WARNINGS})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  # TIMEOUT: seconds for each test of a program whose tests run whole sessions of the runtime
  # (the sanitizer build runs them many times slower than the default allows).
  set(timeout)
  if(A_TIMEOUT)
    set(timeout TIMEOUT ${A_TIMEOUT})
  endif()
  target_compile_definitions(${A_NAME} PRIVATE NUV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                               NUV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  include(GoogleTest)
  # Temporary files under the build tree: checkouts that test at the same time on one machine
  # would otherwise meet in the shared /tmp.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tmp)
  # Test names stay the same from build to build: no parameter values (their bytes hold heap
  # addresses) in them.
  gtest_discover_tests(${A_NAME} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES ENVIRONMENT "NUV_RESOURCES=${CMAKE_SOURCE_DIR}/resources"
                                  ENVIRONMENT_MODIFICATION "TEST_TMPDIR=set:${CMAKE_BINARY_DIR}/tmp"
                                  ${timeout})
endfunction()

# nuv_bench(NAME <target> SOURCES ... DEPS ...): a Google Benchmark program (not a test).
function(nuv_bench)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${A_NAME} ${A_SOURCES})
  target_compile_options(${A_NAME} PRIVATE ${NUV_WARNINGS})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} benchmark::benchmark Threads::Threads)
  target_compile_definitions(${A_NAME} PRIVATE NUV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # The meshes the benchmarks share.
  target_include_directories(${A_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/bench/common)
endfunction()

# nuv_fuzz(NAME <target> SOURCES ... DEPS ...): a libFuzzer program (NUV_FUZZ builds only).
function(nuv_fuzz)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_compile_options(${A_NAME} PRIVATE ${NUV_WARNINGS})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} Threads::Threads)
  target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
  target_compile_definitions(${A_NAME} PRIVATE NUV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()
