# Subsystem 11: editor documents: the shared JSON pieces, meta.config, the flat editor graph and
# the read-only graph.
stv_library(stvcc_editor
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/DocumentShapeError.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/ReferenceHints.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/ConfigJson.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/EditorJson.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/EditorGraphDocument.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/FlatExport.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/editor/ReadonlyGraph.cpp
  PUBLIC_DEPS stvcc_cfg stvcc_passes stvcc_twc nlohmann_json::nlohmann_json
)

stv_test(stvcc_editor_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/EditorJsonTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/ReferenceHintsTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/ConfigJsonTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/EditorGraphDocumentTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/FlatExportTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/editor/ReadonlyGraphTest.cpp
  DEPS stvcc_editor
)
