# Subsystem 8, scripts: the natives file and tessar.inc, script preparation, the adapter over the
# embedded compiler core, message parsing and the compilation pass of the compile road; the
# configuration-section generator (canonical text, descriptor, service module, generated scripts,
# lowering); and the standard include folder shipped beside stvcc.
stv_library(stvcc_scripts
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/scripts/NativesFile.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/scripts/IncludeLines.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/scripts/VariableSubstitution.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/scripts/PawnSourceTransformer.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/scripts/PawnSourceOverlay.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/scripts/TextPreprocessor.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/scripts/WorkingFiles.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/scripts/PawnErrorParser.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/scripts/PawnCompilerAdapter.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/scripts/ScriptCompiler.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/scripts/ScriptCompilationPass.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/scripts/EmbeddedScriptCompiler.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/scripts/ConfigValueText.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/scripts/SchemaCanonicalText.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/scripts/ConfigDescriptor.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/scripts/ServiceModuleText.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/scripts/ConfigScriptTexts.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/scripts/ConfigScripts.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/scripts/ConfigLowering.cpp
  DEPS stvcc_io
  PUBLIC_DEPS stvcc_model stvcc_cfg stvcc_text stvcc_pawn stvcc_config stvcc_twc stvcc_container stvcc_sha256
    nlohmann_json::nlohmann_json
)

# The standard include folder: stvcc looks for pawn-include/float.inc beside itself (and in
# share/stvcc/pawn-include of an installed tree, 99-distribution.cmake), so the build tree gets a copy too.
set(STV_PAWN_INCLUDE_SOURCE ${PROJECT_SOURCE_DIR}/stvcc/scripts/pawn-include/float.inc)
stv_build_tree_copy(stvcc_pawn_include ${STV_PAWN_INCLUDE_SOURCE} ${PROJECT_BINARY_DIR}/pawn-include/float.inc)
if(TARGET stvcc)
  add_dependencies(stvcc stvcc_pawn_include)
endif()

stv_test(stvcc_scripts_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/scripts/NativesFileTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/scripts/PawnSourceTransformerTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/scripts/PawnSourceOverlayTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/scripts/VariableSubstitutionTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/scripts/TextPreprocessorTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/scripts/PawnErrorParserTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/scripts/PawnCompilerAdapterTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/scripts/ScriptCompilationPassTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/scripts/FloatIncludeTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/scripts/SchemaCanonicalTextTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/scripts/ConfigDescriptorTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/scripts/ConfigScriptsTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/scripts/ConfigLoweringTest.cpp
  DEPS stvcc_scripts
)
if(TARGET stvcc_scripts_tests)
  add_dependencies(stvcc_scripts_tests stvcc_pawn_include)
endif()

# Programs with scripts through the real executable; their script images run in the test machine.
stv_test(stvcc_scripts_e2e_tests
  SOURCES ${PROJECT_SOURCE_DIR}/tests/e2e/stvcc/StvccScriptsTest.cpp
  DEPS nlohmann_json::nlohmann_json stvcc_pawn_run
)
if(TARGET stvcc_scripts_e2e_tests AND TARGET stvcc)
  add_dependencies(stvcc_scripts_e2e_tests stvcc)
endif()

# The generated configuration scripts compiled on the compile road and run in the test machine.
if(TARGET stvcc_pawn_run)
  stv_test(stvcc_config_scripts_run_tests
    SOURCES ${PROJECT_SOURCE_DIR}/tests/stvcc/scripts/ConfigScriptsRunTest.cpp
    DEPS stvcc_road stvcc_scripts stvcc_pawn_run
  )
  add_dependencies(stvcc_config_scripts_run_tests stvcc_pawn_include)
endif()

# Configured programs through the real executable; the record is read back with Python.
stv_test(stvcc_config_e2e_tests
  SOURCES ${PROJECT_SOURCE_DIR}/tests/e2e/stvcc/StvccConfigTest.cpp
  DEPS stvcc_scripts nlohmann_json::nlohmann_json
)
if(TARGET stvcc_config_e2e_tests AND TARGET stvcc)
  add_dependencies(stvcc_config_e2e_tests stvcc)
endif()

# A program with 100 scripts of 50 lines each, compiled whole.
stv_bench(stvcc_scripts_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/scripts/ScriptsCompileBench.cpp
  DEPS stvcc_road stvcc_scripts
)
