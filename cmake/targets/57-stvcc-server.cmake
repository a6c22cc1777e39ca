# Subsystem 13: the editor's JSON-RPC 2.0 server (`stvcc --server`). It checks programs on the
# compile road in check mode, so it sits above the command-line library; the executable wires it in.
stv_library(stvcc_server
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/server/JsonRpcServer.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/MethodTable.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/LineReader.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/ServerLoop.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/IncludePathFileReader.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/StrictBase64.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/Pipelines.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/DiagnosticsJson.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/ProgramMethods.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/IdentityMethods.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/server/EditorProfile.cpp
  PUBLIC_DEPS stvcc_cli nlohmann_json::nlohmann_json
)

# The executable's main hands --server runs to this library.
target_link_libraries(stvcc PRIVATE stvcc_server)

stv_test(stvcc_server_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/server/JsonRpcServerTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/server/LineReaderTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/server/PipelinesTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/server/ResponseJsonTest.cpp
  DEPS stvcc_server
)

# The executable as a process, spoken to over its standard input and output.
stv_test(stvcc_server_e2e_tests
  SOURCES ${PROJECT_SOURCE_DIR}/tests/e2e/stvcc/ServerTest.cpp
  DEPS nlohmann_json::nlohmann_json
)
if(TARGET stvcc_server_e2e_tests)
  add_dependencies(stvcc_server_e2e_tests stvcc)
endif()
