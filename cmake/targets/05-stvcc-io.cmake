# Reading the files a run is given: regular files only, never waiting on a FIFO or a device.
stv_library(stvcc_io
  SOURCES ${PROJECT_SOURCE_DIR}/stvcc/io/RegularFile.cpp
          ${PROJECT_SOURCE_DIR}/stvcc/io/JsonParseFailure.cpp ${PROJECT_SOURCE_DIR}/stvcc/io/BoundedJson.cpp
  DEPS stvcc_json
)

# SHA-256 over the system's libcrypto: a library of its own, so that only what hashes (the
# configuration section, the artifacts) links libcrypto, not everything that reads a file.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
stv_library(stvcc_sha256
  SOURCES ${PROJECT_SOURCE_DIR}/stvcc/io/Sha256.cpp
  DEPS OpenSSL::Crypto
)

stv_test(stvcc_io_tests
  SOURCES ${PROJECT_SOURCE_DIR}/tests/stvcc/io/RegularFileTest.cpp
          ${PROJECT_SOURCE_DIR}/tests/stvcc/io/JsonParseFailureTest.cpp
          ${PROJECT_SOURCE_DIR}/tests/stvcc/io/BoundedJsonTest.cpp
          ${PROJECT_SOURCE_DIR}/tests/stvcc/io/Sha256Test.cpp
  DEPS stvcc_io stvcc_sha256
)

# Which allocator serves the process, mimalloc's settings and the operator new that throws
# std::bad_alloc when memory runs out; linked into the stvcc and qorcc executables by stv_link_heap
# (cmake/Helpers.cmake), not into the library.
set(STV_EXECUTABLE_HEAP_SOURCE ${PROJECT_SOURCE_DIR}/stvcc/io/ExecutableHeap.cpp)

# The executables' heap as linked into them (not in the sanitizer builds, which keep their own),
# run with the program's defaults and with the user's setting of large pages.
if(STV_BUILD_TESTS AND NOT STV_SANITIZE)
  stv_test(stvcc_heap_tests SOURCES ${PROJECT_SOURCE_DIR}/tests/stvcc/io/ExecutableHeapTest.cpp)
  stv_link_heap(stvcc_heap_tests)
  add_test(NAME stvcc_heap_tests_user_setting COMMAND stvcc_heap_tests --gtest_brief=1)
  set_tests_properties(stvcc_heap_tests_user_setting PROPERTIES
    LABELS stvcc_heap_tests ENVIRONMENT "MIMALLOC_LARGE_OS_PAGES=0")
endif()
