# The JSON document the editor server reads its requests into and writes its answers from: one
# strict reader, one compact writer (namespace stvcc::json).
stv_library(stvcc_json
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/json/Document.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/json/DocumentReader.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/json/JsonWriter.cpp
  PUBLIC_DEPS nlohmann_json::nlohmann_json
)

stv_test(stvcc_json_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/json/DocumentReaderTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/json/JsonWriterTest.cpp
  DEPS stvcc_json
)

# The reader against the JSON library's parser on arbitrary text. The reader has no code that
# depends on the build (no vector instructions, no sanitizer switches), so the fuzz build runs
# the very code the Release build runs.
# scripts/build.sh fuzz && build/fuzz/stvcc_json_reader_fuzzer -max_total_time=300 tests/fuzz/json/corpus
stv_fuzzer_with_seeds(stvcc_json_reader
  SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/json/ReaderFuzzer.cpp
  DEPS stvcc_json
  SEEDS ${PROJECT_SOURCE_DIR}/tests/fuzz/json/corpus
)
