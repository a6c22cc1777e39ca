# Shared compile settings and small target helpers used by cmake/targets/*.cmake.

add_library(stv_warnings INTERFACE)
target_compile_options(stv_warnings INTERFACE -Wall -Wextra)
# clang's -Wmissing-braces flags brace elision in std::array initialisers, which the language allows.
target_compile_options(stv_warnings INTERFACE $<$<CXX_COMPILER_ID:Clang>:-Wno-missing-braces>)
# g++ 12's optimiser reports impossible sizes inside inlined std::string and std::vector copies
# ("literal" + std::string, insert after reserve): false alarms of that release.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(stv_warnings INTERFACE -Wno-stringop-overflow -Wno-array-bounds -Wno-restrict -Wno-stringop-overread)
endif()

# LLVM's linker links the many test executables (sanitizer builds above all) several times
# faster than the default one; used where it is installed.
find_program(STV_LLD ld.lld)
if(STV_LLD AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_link_options(-fuse-ld=lld)
endif()

if(STV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(STV_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Coverage feedback has to reach the libraries under test, not only each fuzzer's entry.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The JSON library and GoogleTest headers cost about as much to parse as the code of a typical
# file, so they are parsed once per build: one precompiled header for the libraries and one for
# the tests, which every target reuses (the donors have the flags and definitions of their users).
# (The test donor is an executable: position-independent code differs between the two kinds.)
file(WRITE ${PROJECT_BINARY_DIR}/stv_pch_donor.cpp "")
file(WRITE ${PROJECT_BINARY_DIR}/stv_pch_donor_main.cpp "int main() { return 0; }\n")
function(stv_reuse_pch name donor extra_deps)
  if(NOT TARGET ${donor})
    if(extra_deps)
      add_executable(${donor} ${PROJECT_BINARY_DIR}/stv_pch_donor_main.cpp)
    else()
      add_library(${donor} STATIC ${PROJECT_BINARY_DIR}/stv_pch_donor.cpp)
    endif()
    target_include_directories(${donor} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${donor} PRIVATE stv_warnings nlohmann_json::nlohmann_json ${extra_deps})
    set(headers <nlohmann/json.hpp> <map> <memory> <optional> <string> <variant> <vector>)
    if(extra_deps)
      list(PREPEND headers <gtest/gtest.h>)
      target_compile_definitions(${donor} PRIVATE
        STV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" STV_BINARY_DIR="${PROJECT_BINARY_DIR}")
    endif()
    target_precompile_headers(${donor} PRIVATE ${headers})
  endif()
  target_precompile_headers(${name} REUSE_FROM ${donor})
endfunction()

# stv_library(<name> SOURCES ... [DEPS ...] [PUBLIC_DEPS ...])
function(stv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE stv_warnings ${ARG_DEPS})
  stv_reuse_pch(${name} stv_pch_library "")
endfunction()

# stv_executable(<name> SOURCES ... [DEPS ...])
function(stv_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE stv_warnings ${ARG_DEPS})
endfunction()

# stv_link_heap(<executable>): mimalloc in place of the C library's malloc (the C library's own under
# a limit on address space), with its large OS pages asked for before main and an operator new that
# throws when memory runs out
# (STV_EXECUTABLE_HEAP_SOURCE, fragment 05). Off in the sanitizer builds, which need their own.
function(stv_link_heap name)
  if(STV_SANITIZE)
    return()
  endif()
  target_sources(${name} PRIVATE ${STV_EXECUTABLE_HEAP_SOURCE})
  target_link_libraries(${name} PRIVATE mimalloc)
endfunction()

# stv_test(<name> SOURCES ... [DEPS ...] [SHARDS n]): a GoogleTest executable registered with ctest.
# Tests run from the build directory; STV_SOURCE_DIR and STV_BINARY_DIR point at the trees.
# One process per suite (or per shard): starting a process per test case costs more than the
# tests themselves under the sanitizers. GoogleTest's own output names every failing case.
function(stv_test name)
  if(NOT STV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE stv_warnings ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    STV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" STV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  stv_reuse_pch(${name} stv_pch_test "GTest::gtest")
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES LABELS "${name}")
    return()
  endif()
  # Slow suites split into shards that ctest runs side by side.
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}_${shard} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name}_${shard} PROPERTIES LABELS "${name}"
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

# stv_bench(<name> SOURCES ... [DEPS ...]): a Google Benchmark executable, never run by CI.
function(stv_bench name)
  if(NOT STV_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# stv_fuzzer(<name> SOURCES ... [DEPS ...]): a libFuzzer target, built only with clang and STV_BUILD_FUZZ.
function(stv_fuzzer name)
  if(NOT STV_BUILD_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} -fsanitize=fuzzer)
endfunction()

# stv_fuzzer_with_seeds(<base> SOURCES ... DEPS ... SEEDS <dir>): the libFuzzer target <base>_fuzzer,
# and in the test builds the same entry as a plain process, <base>_replay, run over the seed corpus
# by the test <base>_fuzz_seeds, so that the test builds keep the target working.
function(stv_fuzzer_with_seeds base)
  cmake_parse_arguments(ARG "" "SEEDS" "SOURCES;DEPS" ${ARGN})
  stv_fuzzer(${base}_fuzzer SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS})
  if(NOT STV_BUILD_TESTS)
    return()
  endif()
  stv_executable(${base}_replay SOURCES ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/FuzzInputReplay.cpp DEPS ${ARG_DEPS})
  file(GLOB seeds CONFIGURE_DEPENDS ${ARG_SEEDS}/*)
  add_test(NAME ${base}_fuzz_seeds COMMAND ${base}_replay ${seeds})
endfunction()

# Node-API plug-ins: node-addon-api comes from the npm registry (scripts/setup.sh installs it),
# node_api.h from the installed Node.js.
set(STV_NODE_INCLUDE_DIR "/usr/include/node" CACHE PATH "Directory holding node_api.h")
set(STV_NODE_ADDON_API_DIR "${PROJECT_SOURCE_DIR}/node_modules/node-addon-api" CACHE PATH "node-addon-api package directory")

# stv_napi_addon(<name> SOURCES ... [DEPS ...]): builds <name>.node (Node-API version 8).
function(stv_napi_addon name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT EXISTS "${STV_NODE_INCLUDE_DIR}/node_api.h" OR NOT EXISTS "${STV_NODE_ADDON_API_DIR}/napi.h")
    message(FATAL_ERROR "Node-API headers missing: run scripts/setup.sh (looked in ${STV_NODE_INCLUDE_DIR} and ${STV_NODE_ADDON_API_DIR})")
  endif()
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".node"
    LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/addons")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${STV_NODE_INCLUDE_DIR} ${STV_NODE_ADDON_API_DIR})
  target_compile_definitions(${name} PRIVATE NAPI_VERSION=8 NODE_ADDON_API_CPP_EXCEPTIONS)
  target_link_libraries(${name} PRIVATE stv_warnings ${ARG_DEPS})
  # Node resolves the napi_* symbols when it loads the module.
  target_link_options(${name} PRIVATE -Wl,--unresolved-symbols=ignore-all)
endfunction()

# stv_node_test(<name> <test-file-or-dir>): runs `node --test` on real built plug-ins.
# Skipped in sanitizer builds: an instrumented module cannot be loaded into a plain node.
function(stv_node_test name path)
  if(NOT STV_BUILD_TESTS OR STV_SANITIZE)
    return()
  endif()
  add_test(NAME ${name} COMMAND node --test ${path})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "STV_ADDON_DIR=${PROJECT_BINARY_DIR}/addons;STV_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    LABELS node)
endfunction()

# stv_build_tree_copy(<target> <source> <copy>): keeps a copy of a shipped file in the build tree,
# where the executables find it as they find the installed one.
function(stv_build_tree_copy target source copy)
  add_custom_command(
    OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${copy}
    DEPENDS ${source}
    COMMENT "Copying ${source}"
  )
  add_custom_target(${target} ALL DEPENDS ${copy})
endfunction()
