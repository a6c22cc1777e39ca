# Subsystem 4, graph half: graph model, value text, lowering, the three graph checks.
stv_library(stvcc_cfg
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/Graph.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/ParamTexts.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/ChainIndex.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/UiNodeId.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/CfgValueText.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/CfgLowering.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/ReachabilityPass.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/CfgIntegrityPass.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/RangePass.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/GraphChecks.cpp
  PUBLIC_DEPS stvcc_model stvcc_json
)

stv_test(stvcc_cfg_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cfg/UiNodeIdTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cfg/ParamTextsTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cfg/ChainIndexTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cfg/CfgValueTextTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cfg/CfgLoweringTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cfg/GraphChecksTest.cpp
  DEPS stvcc_cfg
)

# The checks on program texts need the parser and the AST passes in front of the graph.
stv_test(stvcc_cfg_program_tests
  SOURCES ${PROJECT_SOURCE_DIR}/tests/stvcc/cfg/GraphCheckProgramsTest.cpp
  DEPS stvcc_cfg stvcc_twc stvcc_passes
)

stv_bench(stvcc_cfg_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/cfg/LongChainBench.cpp
  DEPS stvcc_cfg
)
