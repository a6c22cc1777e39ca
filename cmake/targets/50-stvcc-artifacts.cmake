# Subsystem 5, reusable artifact pieces: server payloads, the descriptor record and SHA-256.
# (The stvcc_container library it links is defined in a later fragment; CMake resolves it.)
# SHA-256 comes from the system's libcrypto.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

stv_library(stvcc_artifacts
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/cli/Sha256.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/DescriptorRecord.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cli/ServerPayload.cpp
  DEPS OpenSSL::Crypto
  PUBLIC_DEPS stvcc_container stvcc_text
)

stv_test(stvcc_artifacts_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cli/Sha256Test.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cli/DescriptorRecordTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cli/ServerPayloadTest.cpp
  DEPS stvcc_artifacts
)

stv_bench(stvcc_crypto_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/crypto/CryptoBench.cpp
  DEPS stvcc_artifacts ZLIB::ZLIB OpenSSL::Crypto
)
