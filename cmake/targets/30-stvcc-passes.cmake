# Subsystem 3: AST validation passes, reference resolution, pruning of unused declarations.
stv_library(stvcc_passes
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/ast_utils/TupleValues.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/ast_utils/InlinedLiteralConsts.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/validators/SchemaConformancePass.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/validators/StructureRulesPass.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/validators/NameResolutionPass.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/validators/TypeCheckPass.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/validators/ConfigValidationPass.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/transformers/ReferenceResolutionPass.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/transformers/UnusedDeclarationsPass.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/validators/AstPassRunner.cpp
  DEPS stvcc_io
  # The configured-script checks strip comments as the script preparation does (stvcc_text).
  PUBLIC_DEPS stvcc_model stvcc_config stvcc_twc stvcc_text stvcc_json nlohmann_json::nlohmann_json
)

stv_test(stvcc_passes_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/ast_utils/InlinedLiteralConstsTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/validators/SchemaConformancePassTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/validators/StructureRulesPassTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/validators/NameResolutionPassTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/transformers/ReferenceResolutionPassTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/validators/TypeCheckPassTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/validators/ConfigValidationPassTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/transformers/UnusedDeclarationsPassTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/validators/AstPassRunnerTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/TwcPipelineTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/TwcPassTablesTest.cpp
  DEPS stvcc_passes
)

stv_bench(stvcc_passes_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/passes/AstPassesBench.cpp
  DEPS stvcc_passes
)

stv_fuzzer(stvcc_passes_fuzz
  SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/passes/AstPassesFuzz.cpp
  DEPS stvcc_passes
)
