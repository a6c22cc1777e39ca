# Subsystem 9: flow structuring analyses over chain graphs: dominators, structuring with proof of
# equality, natural loops and their kinds, the editor graph's structural analysis, chain graphs
# from editor edges and per-chain lowering.
stv_library(stvcc_structure
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/structure/DominatorTree.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/structure/SuccessorSlots.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/structure/FlowBuilder.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/structure/FlowSimplification.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/structure/VerifyStructuredFlow.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/structure/StructureFlow.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/structure/FlowTrace.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/structure/LoopKindClassification.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/structure/NaturalLoopAnalyzer.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/structure/CfgStructuralAnalyzer.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/structure/CfgFromEdges.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/cfg/structure/LowerChain.cpp
  # Below the passes: lowerChain's callers hand it the chain rules.
  PUBLIC_DEPS stvcc_cfg
)

stv_test(stvcc_structure_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cfg/structure/DominatorTreeTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cfg/structure/StructureFlowTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cfg/structure/VerifyStructuredFlowTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cfg/structure/FlowSimplificationTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cfg/structure/FlowPropertyTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cfg/structure/LoopAnalysisTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cfg/structure/CfgFromEdgesTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/cfg/structure/LowerChainTest.cpp
  DEPS stvcc_structure
  SHARDS 3
)

stv_bench(stvcc_structure_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/cfg/FlowStructureBench.cpp
  DEPS stvcc_structure
)
