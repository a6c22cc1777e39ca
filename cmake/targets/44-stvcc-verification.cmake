# Program images and their comparison: the proof that a printed program text reads back to the
# program it was printed from.
stv_library(stvcc_verification
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/verification/ImageScope.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/verification/ProgramImage.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/adapters/verification/ImageComparison.cpp
  PUBLIC_DEPS stvcc_model stvcc_passes stvcc_structure stvcc_name_order stvcc_json
)

stv_test(stvcc_verification_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/verification/ProgramImageTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/adapters/verification/ImageComparisonTest.cpp
  DEPS stvcc_verification stvcc_twc
)
