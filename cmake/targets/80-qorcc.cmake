# The qorcc libraries, subsystems 14 and 15: the project model, its validation, the identifier
# rules, SHA-256, the project file loader and the project.inc generator; the artifact header, the
# build pipeline, the worker request record, the worker adapter, the process spawner and the file
# system; symbol extraction, the event-registration check and stub synchronisation with the stub
# text it writes into main.p. One library per folder; records and rules depend on nothing, ports
# on the records, the rest on both. The command line and the executable are in 81-qorcc-cli.cmake.
set(QORCC_DIR ${PROJECT_SOURCE_DIR}/qorcc)
set(QORCC_TEST_DIR ${PROJECT_SOURCE_DIR}/tests/qorcc)

stv_library(qorcc_domain
  SOURCES
    ${QORCC_DIR}/domain/DataHeader.cpp
    ${QORCC_DIR}/domain/Diagnostic.cpp
    ${QORCC_DIR}/domain/FieldType.cpp
    ${QORCC_DIR}/domain/HandlesCheatSheet.cpp
    ${QORCC_DIR}/domain/LineEnding.cpp
    ${QORCC_DIR}/domain/PawnIdentifierRules.cpp
    ${QORCC_DIR}/domain/ProjectTextRules.cpp
    ${QORCC_DIR}/domain/ScriptTextCursor.cpp
    ${QORCC_DIR}/domain/Sha256.cpp
    ${QORCC_DIR}/domain/SignatureArgType.cpp
    ${QORCC_DIR}/domain/StartSubscription.cpp
    ${QORCC_DIR}/domain/StubRendering.cpp
    ${QORCC_DIR}/domain/SubscribedFunctions.cpp
    ${QORCC_DIR}/domain/TextSplicing.cpp
)

# Interfaces only.
add_library(qorcc_ports INTERFACE)
target_include_directories(qorcc_ports INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(qorcc_ports INTERFACE qorcc_domain)

stv_library(qorcc_usecases
  SOURCES
    ${QORCC_DIR}/usecases/ArtifactHeaderFields.cpp
    ${QORCC_DIR}/usecases/BuildOrchestrator.cpp
    ${QORCC_DIR}/usecases/CheckEventRegistrationUseCase.cpp
    ${QORCC_DIR}/usecases/ExtractSymbolsUseCase.cpp
    ${QORCC_DIR}/usecases/PawnIdentifierRulesHash.cpp
    ${QORCC_DIR}/usecases/SyncStubsUseCase.cpp
    ${QORCC_DIR}/usecases/ValidateProjectUseCase.cpp
  PUBLIC_DEPS qorcc_ports qorcc_domain
)

stv_library(qorcc_wire
  SOURCES
    ${QORCC_DIR}/wire/DiagnosticJson.cpp
    ${QORCC_DIR}/wire/ScriptSymbolsJson.cpp
    ${QORCC_DIR}/wire/SyncChangesJson.cpp
    ${QORCC_DIR}/wire/WorkerRequest.cpp
  PUBLIC_DEPS qorcc_domain nlohmann_json::nlohmann_json
)

stv_library(qorcc_infrastructure
  SOURCES
    ${QORCC_DIR}/infrastructure/BoundedDiagnostics.cpp
    ${QORCC_DIR}/infrastructure/BoundedJson.cpp
    ${QORCC_DIR}/infrastructure/CppCodeGenerator.cpp
    ${QORCC_DIR}/infrastructure/ExtractManifest.cpp
    ${QORCC_DIR}/infrastructure/FieldDescriptorWriter.cpp
    ${QORCC_DIR}/infrastructure/IncludeText.cpp
    ${QORCC_DIR}/infrastructure/JsonProjectLoader.cpp
    ${QORCC_DIR}/infrastructure/MetaBlockWriter.cpp
    ${QORCC_DIR}/infrastructure/ParamListLocator.cpp
    ${QORCC_DIR}/infrastructure/PawncCallbackScanner.cpp
    ${QORCC_DIR}/infrastructure/PawnStderrParser.cpp
    ${QORCC_DIR}/infrastructure/PawnWorkerAdapter.cpp
    ${QORCC_DIR}/infrastructure/ProjectEndpointDecoding.cpp
    ${QORCC_DIR}/infrastructure/ProjectFieldDecoding.cpp
    ${QORCC_DIR}/infrastructure/ProjectIcon.cpp
    ${QORCC_DIR}/infrastructure/ProjectJsonValues.cpp
    ${QORCC_DIR}/infrastructure/SourceLineIndex.cpp
    ${QORCC_DIR}/infrastructure/StdFilesystem.cpp
    ${QORCC_DIR}/infrastructure/StdProcessSpawner.cpp
    ${QORCC_DIR}/infrastructure/ValidUtf8.cpp
    ${QORCC_DIR}/infrastructure/WorkerRun.cpp
  PUBLIC_DEPS qorcc_ports qorcc_domain qorcc_wire nlohmann_json::nlohmann_json
)

stv_test(qorcc_domain_tests
  SOURCES
    ${QORCC_TEST_DIR}/domain/DataHeaderTest.cpp
    ${QORCC_TEST_DIR}/domain/DomainTablesTest.cpp
    ${QORCC_TEST_DIR}/domain/HandlesCheatSheetTest.cpp
    ${QORCC_TEST_DIR}/domain/PawnIdentifierRulesTest.cpp
    ${QORCC_TEST_DIR}/domain/Sha256Test.cpp
    ${QORCC_TEST_DIR}/domain/StartSubscriptionTest.cpp
    ${QORCC_TEST_DIR}/domain/StubTextTest.cpp
  DEPS qorcc_domain
)

# Copies of configuration fields failing at every allocation; an executable of its own, since it
# replaces operator new.
stv_test(qorcc_field_copy_tests
  SOURCES ${QORCC_TEST_DIR}/domain/ConfigFieldCopyUnderExhaustionTest.cpp
  DEPS qorcc_domain
)

stv_test(qorcc_usecases_tests
  SOURCES
    ${QORCC_TEST_DIR}/usecases/ArtifactHeaderFieldsTest.cpp
    ${QORCC_TEST_DIR}/usecases/BuildOrchestratorTest.cpp
    ${QORCC_TEST_DIR}/usecases/CheckEventRegistrationUseCaseTest.cpp
    ${QORCC_TEST_DIR}/usecases/PawnIdentifierRulesHashTest.cpp
    ${QORCC_TEST_DIR}/usecases/SyncStubsUseCaseTest.cpp
    ${QORCC_TEST_DIR}/usecases/ValidateProjectUseCaseTest.cpp
  DEPS qorcc_usecases qorcc_wire nlohmann_json::nlohmann_json
)

stv_test(qorcc_wire_tests
  SOURCES
    ${QORCC_TEST_DIR}/wire/DiagnosticJsonTest.cpp
    ${QORCC_TEST_DIR}/wire/SymbolDocumentsTest.cpp
    ${QORCC_TEST_DIR}/wire/WorkerRequestTest.cpp
  DEPS qorcc_wire
)

stv_test(qorcc_infrastructure_tests
  SOURCES
    ${QORCC_TEST_DIR}/infrastructure/BoundedJsonTest.cpp
    ${QORCC_TEST_DIR}/infrastructure/CppCodeGeneratorTest.cpp
    ${QORCC_TEST_DIR}/infrastructure/ExtractManifestTest.cpp
    ${QORCC_TEST_DIR}/infrastructure/FieldDescriptorWriterTest.cpp
    ${QORCC_TEST_DIR}/infrastructure/JsonProjectLoaderTest.cpp
    ${QORCC_TEST_DIR}/infrastructure/ParamListLocatorTest.cpp
    ${QORCC_TEST_DIR}/infrastructure/PawncCallbackScannerTest.cpp
    ${QORCC_TEST_DIR}/infrastructure/PawnStderrParserTest.cpp
    ${QORCC_TEST_DIR}/infrastructure/PawnWorkerAdapterTest.cpp
    ${QORCC_TEST_DIR}/infrastructure/ProjectFieldDecodingTest.cpp
    ${QORCC_TEST_DIR}/infrastructure/StdFilesystemTest.cpp
  DEPS qorcc_infrastructure qorcc_usecases
)

# A generated project.inc must be valid script code: compiled here by this repository's own
# script compiler core. Only this test links it; qorcc itself never does.
if(TARGET stvcc_pawn)
  stv_test(qorcc_project_inc_compile_tests
    SOURCES ${QORCC_TEST_DIR}/infrastructure/ProjectIncCompileTest.cpp
    DEPS qorcc_infrastructure qorcc_usecases stvcc_pawn
  )
endif()

# Fuzz target of the project file loader, the validation and the generator behind it:
#   scripts/build.sh fuzz && build/fuzz/qorcc_project_loader_fuzzer tests/fuzz/qorcc/corpus
stv_fuzzer(qorcc_project_loader_fuzzer
  SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/qorcc/ProjectLoaderFuzzer.cpp
  DEPS qorcc_infrastructure qorcc_usecases qorcc_wire
)

# Fuzz target of the reader of the compiler worker's messages:
#   scripts/build.sh fuzz && build/fuzz/qorcc_pawn_stderr_fuzzer tests/fuzz/qorcc/stderr-corpus
stv_fuzzer(qorcc_pawn_stderr_fuzzer
  SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/qorcc/PawnStderrFuzzer.cpp
  DEPS qorcc_infrastructure qorcc_wire
)

# Reading a manifest and synchronising stubs over scripts of many handlers.
stv_bench(qorcc_stub_sync_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/qorcc/StubSyncBench.cpp
  DEPS qorcc_infrastructure qorcc_usecases
)

# Fuzz target of the extract scan's manifest reader and parameter-list locator and of stub
# synchronisation over any main.p:
#   scripts/build.sh fuzz && build/fuzz/qorcc_stub_sync_fuzzer -dict=tests/fuzz/qorcc/stubs.dict tests/fuzz/qorcc/stubs-corpus
stv_fuzzer(qorcc_stub_sync_fuzzer
  SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/qorcc/StubSyncFuzzer.cpp
  DEPS qorcc_infrastructure qorcc_usecases qorcc_wire
)
