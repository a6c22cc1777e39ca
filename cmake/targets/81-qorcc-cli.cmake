# Subsystem 15: what runs real processes.
#
# The compiler worker is not part of this system. The tests run qorcc against a stand-in built
# from this repository's script compiler core; it lives in its own folder, so it is never found
# beside the qorcc executable by accident.
if(STV_BUILD_TESTS AND TARGET stvcc_pawn)
  set(QORCC_TEST_WORKER_DIR ${PROJECT_BINARY_DIR}/tests/qorcc-worker)
  add_executable(qorcc_test_worker ${QORCC_TEST_DIR}/worker/QorccPawnWorker.cpp)
  target_include_directories(qorcc_test_worker PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(qorcc_test_worker PRIVATE stv_warnings stvcc_pawn)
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
endif()
