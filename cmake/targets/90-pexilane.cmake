# Subsystem 16: the pexilane plug-in (block library, its Node-API binding, tests, fuzzers).
set(PEXILANE_DIR ${PROJECT_SOURCE_DIR}/lib/Pexilane)

stv_library(pexilane_core
  SOURCES
    ${PEXILANE_DIR}/utils/Crc8.cpp
    ${PEXILANE_DIR}/utils/Crc16.cpp
    ${PEXILANE_DIR}/utils/Crc32.cpp
    ${PEXILANE_DIR}/utils/DeviceMath.cpp
    ${PEXILANE_DIR}/utils/HexText.cpp
    ${PEXILANE_DIR}/utils/NumberText.cpp
    ${PEXILANE_DIR}/utils/Pqpr.cpp
    ${PEXILANE_DIR}/utils/SafeString.cpp
    ${PEXILANE_DIR}/utils/Sha256.cpp
    ${PEXILANE_DIR}/utils/Sha256Blocks.cpp
    ${PEXILANE_DIR}/utils/TextCompare.cpp
    ${PEXILANE_DIR}/utils/Uuid.cpp
    ${PEXILANE_DIR}/utils/Varint.cpp
    ${PEXILANE_DIR}/utils/Xor.cpp
    ${PEXILANE_DIR}/core/ByteBuffer.cpp
    ${PEXILANE_DIR}/core/DataMap.cpp
    ${PEXILANE_DIR}/core/FieldType.cpp
    ${PEXILANE_DIR}/core/FieldValue.cpp
    ${PEXILANE_DIR}/core/FlatBlock.cpp
    ${PEXILANE_DIR}/core/Meta.cpp
    ${PEXILANE_DIR}/core/Serializer.cpp
)

# The JavaScript-side computation of the configuration hash needs no host, so it is
# a library of its own that the C++ tests and the fuzzer can reach.
stv_library(pexilane_qor_hash
  SOURCES ${PEXILANE_DIR}/adapters/napi/qor_hash.cpp
  PUBLIC_DEPS pexilane_core
)

stv_test(pexilane_core_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/pexilane/ChecksumsTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/pexilane/DataMapTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/pexilane/FlatBlockTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/pexilane/MetaTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/pexilane/QorHashTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/pexilane/SafeStringTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/pexilane/SerializerTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/pexilane/TextUtilsTest.cpp
  DEPS pexilane_qor_hash pexilane_core
)

if(STV_BUILD_ADDONS)
  stv_napi_addon(pexilane
    SOURCES
      ${PEXILANE_DIR}/adapters/napi/pexilane_addon.cpp
      ${PEXILANE_DIR}/adapters/napi/value_convert.cpp
      ${PEXILANE_DIR}/adapters/napi/value_tree.cpp
    DEPS pexilane_qor_hash pexilane_core
  )
  stv_node_test(pexilane_node ${PROJECT_SOURCE_DIR}/tests/pexilane/node)
endif()

stv_fuzzer(pexilane_block_fuzzer
  SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/pexilane/BlockDecoderFuzzer.cpp
  DEPS pexilane_qor_hash pexilane_core
)

# Checksums beside zlib and libcrypto; only the benchmark links them, the plug-in does not.
if(STV_BUILD_BENCH)
  find_package(ZLIB REQUIRED)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  stv_bench(pexilane_checksum_bench
    SOURCES ${PROJECT_SOURCE_DIR}/bench/pexilane/ChecksumBench.cpp
    DEPS pexilane_core ZLIB::ZLIB OpenSSL::Crypto
  )
endif()
