# Subsystem 1: program model, diagnostics and results, block schema.
stv_library(stvcc_model
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/Diagnostic.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/ast/Program.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/ast/UniqueChainName.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/schema/BlockDef.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/schema/ParamDef.cpp
)

stv_test(stvcc_model_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/ast/ProgramTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/ast/UniqueChainNameTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/schema/SchemaModelTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/ResultTest.cpp
  DEPS stvcc_model
)
