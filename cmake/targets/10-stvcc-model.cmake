# Subsystem 1: program model, diagnostics and results, the symbol table, block schema and its loader, float text.
stv_library(stvcc_model
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/Diagnostic.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/FloatLiteral.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/SymbolTable.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/ast/ImageLimits.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/ast/LoopLabel.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/ast/Program.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/ast/UniqueChainName.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/schema/BlockDef.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/schema/ParamDef.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/schema/InlineIntegerChecks.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/schema/SchemaIndex.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/schema/SchemaLoader.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/schema/DefinitionReaders.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/schema/JsonFields.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/schema/LocalConstCatalogue.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/embedded/DefaultLocalConstData.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/embedded/DefaultSchemaData.cpp
  DEPS stvcc_io
  PUBLIC_DEPS stvcc_json
)

stv_test(stvcc_model_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/FloatLiteralTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/IdTableTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/ResultTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/ast/BoxedTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/ast/ImageLimitsTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/ast/LoopLabelTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/ast/ParamMapTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/ast/ProgramTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/ast/UniqueChainNameTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/schema/EmbeddedDataTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/schema/InlineIntegerChecksTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/schema/LocalConstCatalogueTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/schema/SchemaLoaderTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/schema/SchemaIndexTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/schema/SchemaModelTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/schema/SchemaReadersTest.cpp
  DEPS stvcc_model
)

stv_bench(stvcc_schema_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/schema/SchemaLoadBench.cpp
  DEPS stvcc_model
)

stv_fuzzer(stvcc_schema_fuzz
  SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/schema/SchemaLoaderFuzz.cpp
  DEPS stvcc_model
)
