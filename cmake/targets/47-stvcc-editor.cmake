# Subsystems 11 and 12: editor documents: the shared JSON pieces, meta.config, the editor graph in
# flat and structured modes and its import, the read-only graph and the flow graph.
stv_library(stvcc_editor
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/DocumentInput.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/ReferenceHints.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/ConfigJson.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/EditorJson.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/EditorValueText.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/EditorGraphDocument.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/EditorGraphWriting.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/FlatExport.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/ChainFlowView.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/StructuredReadBack.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/StructuredSteps.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/LabelLoops.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/StructuredExport.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/EditorGraphConverter.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/StepImport.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/EditorGraphImport.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/ReadonlyGraph.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/FloatFields.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/ListReferenceKinds.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/FlattenCtx.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/FlowGraphWriter.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/FlowGraphReader.cpp
  DEPS stvcc_io
  PUBLIC_DEPS stvcc_structure stvcc_cfg stvcc_passes stvcc_config stvcc_json
)

stv_test(stvcc_editor_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/EditorJsonTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/ReferenceHintsTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/EditorValueTextTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/ConfigJsonTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/EditorGraphDocumentTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/FlatExportTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/ReadonlyGraphTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/FlowGraphWriterTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/FlowGraphReaderTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/StepImportTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/EditorGraphImportTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/EditorGraphConverterTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/StructuredExportTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/StructuredReadBackTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/EditorGraphPropertyTest.cpp
  DEPS stvcc_editor stvcc_twc
  SHARDS 2
)

# Every document the C++ code writes is checked against the project's JSON Schemas with ajv:
# a small writer puts the documents of the fixture programs into the build tree first.
if(STV_BUILD_TESTS)
  stv_executable(stvcc_editor_document_writer
    SOURCES ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/EditorDocumentWriter.cpp
    DEPS stvcc_editor stvcc_twc
  )
  set(STV_EDITOR_DOCUMENTS_DIR "${PROJECT_BINARY_DIR}/editor-documents")
  file(GLOB STV_PROGRAM_CORPUS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/stvcc/corpus/*.twc)
  add_test(NAME stvcc_editor_write_documents
    COMMAND stvcc_editor_document_writer ${STV_EDITOR_DOCUMENTS_DIR}
      ${PROJECT_SOURCE_DIR}/examples/tracker.twc
      ${PROJECT_SOURCE_DIR}/tests/e2e/stvcc/inputs/configured.twc
      ${PROJECT_SOURCE_DIR}/tests/e2e/stvcc/inputs/hello.twc
      ${STV_PROGRAM_CORPUS})
  set_tests_properties(stvcc_editor_write_documents PROPERTIES FIXTURES_SETUP editor_documents)
  stv_node_test(stvcc_editor_documents_schema ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/node)
  if(TEST stvcc_editor_documents_schema)
    set_tests_properties(stvcc_editor_documents_schema PROPERTIES FIXTURES_REQUIRED editor_documents)
    set_property(TEST stvcc_editor_documents_schema APPEND PROPERTY
      ENVIRONMENT "STV_EDITOR_DOCUMENTS_DIR=${STV_EDITOR_DOCUMENTS_DIR}")
  endif()
endif()

# scripts/build.sh fuzz && build/fuzz/stvcc_editor_meta_fuzzer -max_total_time=300 tests/fuzz/editor/corpus
stv_fuzzer(stvcc_editor_meta_fuzzer
  SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/editor/EditorMetaFuzzer.cpp
  DEPS stvcc_editor
)

# scripts/build.sh bench && build/bench/stvcc_editor_bench
stv_bench(stvcc_editor_bench
  SOURCES
    ${PROJECT_SOURCE_DIR}/bench/editor/FlowGraphBench.cpp
    ${PROJECT_SOURCE_DIR}/bench/editor/EditorGraphBench.cpp
  DEPS stvcc_editor stvcc_twc
)

# scripts/build.sh fuzz && build/fuzz/stvcc_flow_graph_fuzzer -max_total_time=300 tests/fuzz/editor/flow-corpus
stv_fuzzer(stvcc_flow_graph_fuzzer
  SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/editor/FlowGraphFuzzer.cpp
  DEPS stvcc_editor
)

# scripts/build.sh fuzz && build/fuzz/stvcc_editor_graph_fuzzer -max_total_time=300 tests/fuzz/editor/editor-graph-corpus
stv_fuzzer(stvcc_editor_graph_fuzzer
  SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/editor/EditorGraphFuzzer.cpp
  DEPS stvcc_editor
)

# Documents read back compile to the image of their program text: the whole compile road and the
# per-chain lowering of drawn chains.
stv_test(stvcc_editor_round_trip_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/FlowGraphRoundTripTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/EditorGraphRoundTripTest.cpp
  DEPS stvcc_editor stvcc_road stvcc_structure
)
