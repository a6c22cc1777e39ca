# Subsystem 15's command line: the roads, discovery, the output document, clock and sink as one
# library, and the qorcc executable on top of it beside stvcc in the build folder; then what runs
# real processes in the tests.
stv_library(qorcc_cli
  SOURCES
    ${QORCC_DIR}/cli/BuildCommand.cpp
    ${QORCC_DIR}/cli/CommandLine.cpp
    ${QORCC_DIR}/cli/Discovery.cpp
    ${QORCC_DIR}/cli/ExtractCommand.cpp
    ${QORCC_DIR}/cli/GenerateCommand.cpp
    ${QORCC_DIR}/cli/InfoCommand.cpp
    ${QORCC_DIR}/cli/MainScanner.cpp
    ${QORCC_DIR}/cli/OutputDocument.cpp
    ${QORCC_DIR}/cli/ProjectInput.cpp
    ${QORCC_DIR}/cli/QorccMain.cpp
    ${QORCC_DIR}/cli/StderrSink.cpp
    ${QORCC_DIR}/cli/SteadyClock.cpp
    ${QORCC_DIR}/cli/SyncStubsCommand.cpp
    ${QORCC_DIR}/cli/Usage.cpp
    ${QORCC_DIR}/cli/ValidateCommand.cpp
    ${QORCC_DIR}/cli/WorkerInputs.cpp
  PUBLIC_DEPS qorcc_usecases qorcc_infrastructure qorcc_wire nlohmann_json::nlohmann_json
)

stv_executable(qorcc
  SOURCES ${QORCC_DIR}/cli/main.cpp
  DEPS qorcc_cli
)
stv_link_heap(qorcc)
set_target_properties(qorcc PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

stv_test(qorcc_cli_tests
  SOURCES
    ${QORCC_TEST_DIR}/cli/CommandLineTest.cpp
    ${QORCC_TEST_DIR}/cli/DiscoveryTest.cpp
    ${QORCC_TEST_DIR}/cli/OutputTest.cpp
  DEPS qorcc_cli
)

# The compiler worker is not part of this system. The tests run qorcc against a stand-in built
# from this repository's script compiler core; it lives in its own folder, so it is never found
# beside the qorcc executable by accident.
if(STV_BUILD_TESTS AND TARGET stvcc_pawn)
  set(QORCC_TEST_WORKER_DIR ${PROJECT_BINARY_DIR}/tests/qorcc-worker)
  add_executable(qorcc_test_worker ${QORCC_TEST_DIR}/worker/QorccPawnWorker.cpp)
  target_include_directories(qorcc_test_worker PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(qorcc_test_worker PRIVATE stv_warnings stvcc_pawn nlohmann_json::nlohmann_json)
  target_compile_definitions(qorcc_test_worker PRIVATE
    QORCC_WORKER_INCLUDE_DIR="${QORCC_TEST_DIR}/worker/include")
  set_target_properties(qorcc_test_worker PROPERTIES
    OUTPUT_NAME qorcc-pawn-worker RUNTIME_OUTPUT_DIRECTORY ${QORCC_TEST_WORKER_DIR})

  # Real child processes: every way a spawned run ends.
  stv_test(qorcc_process_tests
    SOURCES ${QORCC_TEST_DIR}/infrastructure/StdProcessSpawnerTest.cpp
    DEPS qorcc_infrastructure
  )
  target_compile_definitions(qorcc_process_tests PRIVATE
    QORCC_TEST_WORKER="${QORCC_TEST_WORKER_DIR}/qorcc-pawn-worker")
  add_dependencies(qorcc_process_tests qorcc_test_worker)

  # The qorcc executable run as a process over the shipped example and hand-made projects, and
  # over hostile ones with workers that flood or kill it.
  stv_test(qorcc_e2e_tests
    SOURCES
      ${PROJECT_SOURCE_DIR}/tests/e2e/qorcc/QorccCommandLineTest.cpp
      ${PROJECT_SOURCE_DIR}/tests/e2e/qorcc/QorccStubsTest.cpp
      ${QORCC_TEST_DIR}/process/QorccHostileInputTest.cpp
      ${QORCC_TEST_DIR}/process/QorccWriteFailureTest.cpp
    DEPS qorcc_domain nlohmann_json::nlohmann_json
    SHARDS 2
  )
  target_compile_definitions(qorcc_e2e_tests PRIVATE
    QORCC_TEST_WORKER="${QORCC_TEST_WORKER_DIR}/qorcc-pawn-worker")
  add_dependencies(qorcc_e2e_tests qorcc qorcc_test_worker)

  # qorcc under an address-space limit. Not in the sanitizer builds, whose allocators cannot run
  # under one.
  if(NOT STV_SANITIZE)
    stv_test(qorcc_memory_limit_tests
      SOURCES ${QORCC_TEST_DIR}/process/QorccMemoryLimitTest.cpp
              ${QORCC_TEST_DIR}/process/QorccCleanupUnderLimitTest.cpp
      DEPS qorcc_domain nlohmann_json::nlohmann_json
    )
    target_compile_definitions(qorcc_memory_limit_tests PRIVATE
      QORCC_TEST_WORKER="${QORCC_TEST_WORKER_DIR}/qorcc-pawn-worker")
    add_dependencies(qorcc_memory_limit_tests qorcc qorcc_test_worker)
  endif()
endif()
