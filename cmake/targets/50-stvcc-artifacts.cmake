# Subsystem 5, reusable artifact pieces: server payloads and the descriptor record.
# (The stvcc_container library it links is defined in a later fragment; CMake resolves it.)
stv_library(stvcc_artifacts
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/cli/DescriptorRecord.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/ServerPayload.cpp
  PUBLIC_DEPS stvcc_container stvcc_sha256 stvcc_text
)

stv_test(stvcc_artifacts_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cli/DescriptorRecordTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cli/ServerPayloadTest.cpp
  DEPS stvcc_artifacts
)

stv_bench(stvcc_crypto_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/crypto/CryptoBench.cpp
  DEPS stvcc_artifacts ZLIB::ZLIB OpenSSL::Crypto
)
