# Subsystem 5: the compile road (stvcc/cli/road) as a library of its own, which the command line and
# the editor server both use; the stvcc command line (options, run modes, artifacts, run log,
# diagnostics transcript, conversions) as another on top of it, and the stvcc executable.

# The road: program text or a container in, a device image and what the run read out, reported
# through the caller's sink; it prints nothing and writes no file.
stv_library(stvcc_road
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/cli/road/PathLedger.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/road/RunPaths.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/road/FileIo.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/road/InputPath.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/road/ConfigResolver.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/road/FilesystemFileReader.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/road/StepNormalization.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/road/LocalConsts.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/road/ConfigSection.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/road/ContainerInput.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/road/CompileRequest.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/road/CompileOutcome.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/road/CompileRoad.cpp
  DEPS stvcc_io
  # .tws input goes through the container reader (fragment 60), scripts through the script
  # compilation (fragment 75).
  PUBLIC_DEPS stvcc_artifacts stvcc_container stvcc_text stvcc_model stvcc_twc stvcc_passes stvcc_cfg stvcc_linear
    stvcc_tws stvcc_scripts nlohmann_json::nlohmann_json
)

stv_test(stvcc_road_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cli/road/StepNormalizationTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cli/road/CompileRoadTest.cpp
  DEPS stvcc_road
)

stv_library(stvcc_cli
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/cli/Options.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/Usage.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/DiagnosticsText.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/DiagnosticTranscript.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/DiagnosticCapture.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/StreamTee.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/RunLog.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/Refusals.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/ArtifactPlan.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/FileReplacement.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/ArtifactWriter.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/ConsoleSink.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/LedgerObserver.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/CompileCommand.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/ContainerUpdate.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/TwcExport.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/ContainerToTwc.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/Driver.cpp
  DEPS stvcc_io
  # --to-tws goes through the container reader (fragment 60); --to-twc prints through verified
  # printing (fragment 46).
  PUBLIC_DEPS stvcc_road stvcc_artifacts stvcc_container stvcc_tws stvcc_printer nlohmann_json::nlohmann_json
)

stv_executable(stvcc
  SOURCES ${PROJECT_SOURCE_DIR}/stvcc/cli/main.cpp
  DEPS stvcc_cli
)
stv_link_heap(stvcc)
set_target_properties(stvcc PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# The executable run as a process over golden inputs and outputs (tests/e2e/stvcc).
stv_test(stvcc_e2e_tests
  SOURCES ${PROJECT_SOURCE_DIR}/tests/e2e/stvcc/StvccCommandLineTest.cpp
          ${PROJECT_SOURCE_DIR}/tests/e2e/stvcc/HostileFilesTest.cpp
          ${PROJECT_SOURCE_DIR}/tests/e2e/stvcc/WriteFailureTest.cpp
  SHARDS 4
)
if(TARGET stvcc_e2e_tests)
  add_dependencies(stvcc_e2e_tests stvcc)
endif()

# stvcc under an address-space limit. Not in the sanitizer builds, whose allocators cannot run
# under one.
if(NOT STV_SANITIZE)
  stv_test(stvcc_memory_limit_tests SOURCES ${PROJECT_SOURCE_DIR}/tests/e2e/stvcc/MemoryLimitTest.cpp
    DEPS stvcc_twc nlohmann_json::nlohmann_json)
  if(TARGET stvcc_memory_limit_tests)
    add_dependencies(stvcc_memory_limit_tests stvcc)
  endif()
endif()

# --to-twc through the executable, and the texts it writes compiled back by it.
stv_test(stvcc_to_twc_e2e_tests
  SOURCES ${PROJECT_SOURCE_DIR}/tests/e2e/stvcc/ToTwcCommandLineTest.cpp
)
if(TARGET stvcc_to_twc_e2e_tests)
  add_dependencies(stvcc_to_twc_e2e_tests stvcc)
endif()

stv_test(stvcc_cli_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cli/OptionsAndPlanTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cli/ReportingTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cli/PathsAndFilesTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cli/ContainerUpdateTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cli/TwcExportTest.cpp
  DEPS stvcc_cli
)

# The whole compile road in process, program text to device image.
stv_bench(stvcc_compile_road_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/cli/CompileRoadBench.cpp
  DEPS stvcc_road
)

stv_fuzzer(stvcc_command_line_fuzzer
  SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/cli/CommandLineFuzzer.cpp
  DEPS stvcc_cli
)
