# Subsystem 13: the editor's JSON-RPC 2.0 server (`stvcc --server`): the editor service (records in,
# records out, no JSON) and the protocol layer that reads requests and writes answers with
# stvcc_json. The service checks programs on the compile road in check mode, so it sits above the
# road's library (not the command line's); the executable wires it in.
stv_library(stvcc_server
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/server/SchemaStore.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/SourcePipeline.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/IncludePathFileReader.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/StrictBase64.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/ProgramPrinter.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/GraphDocumentReader.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/GraphProof.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/EditorService.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/RequestReader.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/AnswerWriter.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/DiagnosticsJson.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/ResultJson.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/EditorProfileJson.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/MethodTable.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/JsonRpcServer.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/LineReader.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/ServerLoop.cpp
  DEPS stvcc_io
  PUBLIC_DEPS stvcc_road stvcc_printer stvcc_editor stvcc_json nlohmann_json::nlohmann_json
)

# The executable's main hands --server runs to this library.
target_link_libraries(stvcc PRIVATE stvcc_server)

stv_test(stvcc_server_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/server/EditorServiceTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/server/LineReaderTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/server/PipelinesTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/server/ResultJsonTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/server/ConversionPropertyTest.cpp
  DEPS stvcc_server
)

# The executable as a process, spoken to over its standard input and output.
stv_test(stvcc_server_e2e_tests
  SOURCES ${PROJECT_SOURCE_DIR}/tests/e2e/stvcc/ServerTest.cpp ${PROJECT_SOURCE_DIR}/tests/e2e/stvcc/ServerGraphTest.cpp
  DEPS nlohmann_json::nlohmann_json
  SHARDS 2
)
if(TARGET stvcc_server_e2e_tests)
  add_dependencies(stvcc_server_e2e_tests stvcc)
endif()

# Every graph the server writes for a generated program of many chains, read back and printed to
# the program's image, as a process. 20,000 chains in an optimized build, 1,000 unoptimized (the
# full size takes minutes there: STV_SERVER_SCALE_CHAINS=20000 asks for it); not in the
# sanitizer builds, where even the smaller size takes minutes.
if(NOT STV_SANITIZE)
  stv_test(stvcc_server_scale_tests
    SOURCES ${PROJECT_SOURCE_DIR}/tests/e2e/stvcc/ServerScaleTest.cpp
    DEPS nlohmann_json::nlohmann_json
  )
  if(TARGET stvcc_server_scale_tests)
    add_dependencies(stvcc_server_scale_tests stvcc)
    target_compile_definitions(stvcc_server_scale_tests PRIVATE
      STV_SERVER_SCALE_CHAINS=$<IF:$<CONFIG:Debug>,1000,20000>)
  endif()
endif()

# A session driven by an independent JSON-RPC client from the npm registry.
stv_node_test(stvcc_server_node_session ${PROJECT_SOURCE_DIR}/tests/e2e/stvcc/node)
if(TEST stvcc_server_node_session)
  set_property(TEST stvcc_server_node_session APPEND PROPERTY ENVIRONMENT "STV_STVCC=${PROJECT_BINARY_DIR}/stvcc")
endif()

# scripts/build.sh fuzz && build/fuzz/stvcc_server_request_fuzzer -max_total_time=300 tests/fuzz/server/corpus
stv_fuzzer_with_seeds(stvcc_server_request
  SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/server/RequestFuzzer.cpp
  DEPS stvcc_server
  SEEDS ${PROJECT_SOURCE_DIR}/tests/fuzz/server/corpus
)

# scripts/build.sh bench && build/bench/stvcc_server_bench
stv_bench(stvcc_server_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/server/ServerBench.cpp
  DEPS stvcc_server
)

# The generated program as a file, for bench/server/server_speed.py.
if(STV_BUILD_BENCH)
  stv_executable(stvcc_generated_program
    SOURCES ${PROJECT_SOURCE_DIR}/bench/server/GeneratedProgramFile.cpp
    DEPS stvcc_server
  )
  # The conversions' property test at a large count: build/bench/stvcc_conversion_property 10000
  stv_executable(stvcc_conversion_property
    SOURCES ${PROJECT_SOURCE_DIR}/bench/server/ConversionProperty.cpp
    DEPS stvcc_server
  )
  target_compile_definitions(stvcc_conversion_property PRIVATE STV_BINARY_DIR="${PROJECT_BINARY_DIR}")
endif()
