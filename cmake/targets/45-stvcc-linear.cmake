# Back end: name order, the linear program and its linearizer, the device image emitter and script variable numbers.

stv_library(stvcc_name_order
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/VariableNameOrder.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/detail/CaseFoldRanges.cpp
)

stv_library(stvcc_linear
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/linear/CellEncoding.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/linear/NamePositions.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/linear/TablePositions.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/linear/LinearizerDiagnostics.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/linear/BlockFields.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/linear/SchemaLookup.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/linear/LiteralCollection.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/linear/VariableTables.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/linear/ParameterWords.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/linear/ActionOrder.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/linear/ChainLinearizer.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/linear/Linearizer.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/linear/BinaryEmitter.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/linear/VariableIndexingPass.cpp
  PUBLIC_DEPS stvcc_cfg stvcc_passes stvcc_text stvcc_name_order
)

stv_test(stvcc_name_order_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/linear/VariableNameOrderTest.cpp
  DEPS stvcc_name_order
)

if(STV_BUILD_TESTS)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    add_test(NAME stvcc_case_fold_table_is_generated
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen_case_fold_ranges.py --check)
    # A Python whose Unicode data the script cannot trim back to 13.0 skips the check.
    set_tests_properties(stvcc_case_fold_table_is_generated PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endif()

stv_test(stvcc_linear_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/linear/CellEncodingTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/linear/LinearTablesTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/linear/ParameterWordsTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/linear/ChainAndImageTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/linear/NamePositionsTest.cpp
  DEPS stvcc_linear
)
