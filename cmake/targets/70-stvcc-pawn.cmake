# Subsystem 7: the embedded script compiler core (plain functions over process-wide state).
file(GLOB STV_PAWN_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/stvcc/pawn/*.cpp)
if(STV_PAWN_SOURCES)
  stv_library(stvcc_pawn SOURCES ${STV_PAWN_SOURCES} DEPS stvcc_io PUBLIC_DEPS Threads::Threads)
endif()

# Back end: host interface, diagnostics, tables, code generator, peephole optimiser, assembler.
file(GLOB STV_PAWN_BACK_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/stvcc/pawn/back/*.cpp)
if(STV_PAWN_SOURCES AND STV_PAWN_BACK_TESTS)
  stv_test(stvcc_pawn_back_tests SOURCES ${STV_PAWN_BACK_TESTS} DEPS stvcc_pawn)
endif()

# Front end: driver, options, sources, preprocessor, lexer, macros, parser.
file(GLOB STV_PAWN_FRONT_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/stvcc/pawn/front/*.cpp)
if(STV_PAWN_SOURCES AND STV_PAWN_FRONT_TESTS)
  stv_test(stvcc_pawn_front_tests SOURCES ${STV_PAWN_FRONT_TESTS} DEPS stvcc_pawn)
endif()

# Expressions, calls and declarations compiled from small scripts.
file(GLOB STV_PAWN_EXPR_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/stvcc/pawn/expr/*.cpp)
if(STV_PAWN_SOURCES AND STV_PAWN_EXPR_TESTS)
  stv_test(stvcc_pawn_expr_tests SOURCES ${STV_PAWN_EXPR_TESTS} DEPS stvcc_pawn)
endif()

# Functions, statements, states and the documentation report; the script corpus.
file(GLOB STV_PAWN_STMT_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/stvcc/pawn/stmt/*.cpp)
if(STV_PAWN_SOURCES AND STV_PAWN_STMT_TESTS)
  stv_test(stvcc_pawn_stmt_tests SOURCES ${STV_PAWN_STMT_TESTS} DEPS stvcc_pawn)
endif()

# Compile time of generated scripts up to 5,000 lines.
if(STV_PAWN_SOURCES)
  stv_bench(stvcc_pawn_bench SOURCES ${PROJECT_SOURCE_DIR}/bench/pawn/PawnCompileBench.cpp DEPS stvcc_pawn)
endif()

# Compile time of large initialised and zero-filled arrays, 25,000 to 100,000 rows.
if(STV_PAWN_SOURCES)
  stv_bench(stvcc_pawn_initialiser_bench SOURCES ${PROJECT_SOURCE_DIR}/bench/pawn/InitialisedArrayBench.cpp DEPS stvcc_pawn)
endif()

# One compile of a script file as a process, for bench/compare.sh.
if(STV_PAWN_SOURCES AND STV_BUILD_BENCH)
  stv_executable(stvcc_pawn_compile_file SOURCES ${PROJECT_SOURCE_DIR}/bench/pawn/PawnCompileFile.cpp DEPS stvcc_pawn)
endif()

# A runner of script images for the tests (test code only): the instruction tests and the
# scripts that are compiled and then run to check what they compute.
if(STV_PAWN_SOURCES AND STV_BUILD_TESTS)
  stv_library(stvcc_pawn_run
    SOURCES
      ${PROJECT_SOURCE_DIR}/tests/stvcc/pawn/run/AmxImage.cpp
      ${PROJECT_SOURCE_DIR}/tests/stvcc/pawn/run/AbstractMachine.cpp
      ${PROJECT_SOURCE_DIR}/tests/stvcc/pawn/run/Instructions.cpp
      ${PROJECT_SOURCE_DIR}/tests/stvcc/pawn/run/Interpreter.cpp
      ${PROJECT_SOURCE_DIR}/tests/stvcc/pawn/run/PrintNatives.cpp
    DEPS stvcc_pawn)
  file(GLOB STV_PAWN_RUN_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/stvcc/pawn/run/*Test.cpp)
  stv_test(stvcc_pawn_run_tests SOURCES ${STV_PAWN_RUN_TESTS} DEPS stvcc_pawn_run stvcc_pawn)
endif()
