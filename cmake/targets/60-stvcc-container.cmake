# Subsystem 6: configurator container reader and script key (cipher, checksum, key resolution),
# and the stored ZIP writer the configuration-section descriptor is packed with.

# The built-in script key is a build setting, never a committed value: pass the real one with
# -DSTV_SCRIPT_MASTER_KEY_HEX=<64 hex digits>. All zeros marks the build as having no real key.
set(STV_SCRIPT_MASTER_KEY_HEX "0000000000000000000000000000000000000000000000000000000000000000"
  CACHE STRING "Built-in script key as 64 hex digits (all zeros: placeholder)")
mark_as_advanced(STV_SCRIPT_MASTER_KEY_HEX)
string(LENGTH "${STV_SCRIPT_MASTER_KEY_HEX}" stv_master_key_length)
if(NOT stv_master_key_length EQUAL 64 OR NOT STV_SCRIPT_MASTER_KEY_HEX MATCHES "^[0-9A-Fa-f]+$")
  # The value itself is never echoed.
  message(FATAL_ERROR "STV_SCRIPT_MASTER_KEY_HEX must be exactly 64 hex digits")
endif()
unset(stv_master_key_length)
# Only the key resolution source sees the key.
set_property(SOURCE ${PROJECT_SOURCE_DIR}/stvcc/container/ScriptKey.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "STV_SCRIPT_MASTER_KEY_HEX=\"${STV_SCRIPT_MASTER_KEY_HEX}\"")

# CRC-32 comes from the system's zlib.
find_package(ZLIB REQUIRED)

stv_library(stvcc_container
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/container/Crc32.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/Xtea3.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/ScriptKey.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/StoredZip.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/QbjsReader.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/TwsPayload.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/TwsPlaintext.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/LocalConstRow.cpp
  DEPS ZLIB::ZLIB stvcc_io
  # A local constant's row is read against the block schema (stvcc/container/LocalConstRow.h).
  PUBLIC_DEPS stvcc_model nlohmann_json::nlohmann_json
)

# The container reader: a container's variables and diagram as a program.
stv_library(stvcc_tws
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/container/TwsValues.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/TwsDocument.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/TwsReaderState.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/SlotReader.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/TwsToAstParser.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/TwsFilterInputs.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/TwsVarTables.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/TwsVarNames.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/TwsDeclarations.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/TwsAutoLiterals.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/TwsValueRefs.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/TwsNameLookups.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/TwsCatalog.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/TwsStepReaders.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/TwsStepBuilder.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/TwsChainFinder.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/TwsChainBuilder.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/TwsProgramAssembly.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/ScriptKeyHint.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/container/TwsScriptSync.cpp
  DEPS stvcc_io
  PUBLIC_DEPS stvcc_container stvcc_model stvcc_name_order
)

stv_test(stvcc_container_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/container/Crc32Test.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/container/Xtea3Test.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/container/ScriptKeyTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/container/StoredZipTest.cpp
  DEPS stvcc_container
)

# The group-replacement cases use the command line's file replacement when it is configured.
set(stv_tws_test_sources
  ${PROJECT_SOURCE_DIR}/tests/stvcc/container/TwsReaderTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/stvcc/container/TwsPayloadTest.cpp
)
set(stv_tws_test_deps stvcc_tws)
if(TARGET stvcc_cli)
  list(APPEND stv_tws_test_sources ${PROJECT_SOURCE_DIR}/tests/stvcc/container/TwsScriptSyncTest.cpp)
  list(APPEND stv_tws_test_deps stvcc_cli)
endif()
stv_test(stvcc_tws_tests SOURCES ${stv_tws_test_sources} DEPS ${stv_tws_test_deps})

# .tws input and --to-tws through the real executable.
stv_test(stvcc_tws_e2e_tests
  SOURCES ${PROJECT_SOURCE_DIR}/tests/stvcc/container/TwsCommandLineTest.cpp
  DEPS stvcc_container
)
if(TARGET stvcc_tws_e2e_tests AND TARGET stvcc)
  add_dependencies(stvcc_tws_e2e_tests stvcc)
endif()

# Fuzz target of the Qt Binary JSON reader and the container conversion:
#   scripts/build.sh fuzz && build/fuzz/stvcc_tws_fuzzer -max_total_time=300 tests/fuzz/container/corpus
stv_fuzzer(stvcc_tws_fuzzer
  SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/container/TwsPayloadFuzzer.cpp
  DEPS stvcc_tws
)

stv_bench(stvcc_tws_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/container/TwsReadBench.cpp
  DEPS stvcc_tws
)
