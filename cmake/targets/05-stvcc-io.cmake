# Reading the files a run is given: regular files only, never waiting on a FIFO or a device.
stv_library(stvcc_io
  SOURCES ${PROJECT_SOURCE_DIR}/stvcc/io/RegularFile.cpp ${PROJECT_SOURCE_DIR}/stvcc/io/JsonNesting.cpp
          ${PROJECT_SOURCE_DIR}/stvcc/io/JsonParseFailure.cpp
)

stv_test(stvcc_io_tests
  SOURCES ${PROJECT_SOURCE_DIR}/tests/stvcc/io/RegularFileTest.cpp
          ${PROJECT_SOURCE_DIR}/tests/stvcc/io/JsonParseFailureTest.cpp
  DEPS stvcc_io
)

# Asks mimalloc for large OS pages before main; linked into the stvcc and qorcc executables by
# stv_link_heap (cmake/Helpers.cmake), not into the library.
set(STV_LARGE_OS_PAGES_SOURCE ${PROJECT_SOURCE_DIR}/stvcc/io/LargeOsPages.cpp)
