# Subsystem 2: program text front end (lexer, parser, loop lowering) and configuration-parameter rules.

# UTF-8 to Windows-1251, shared by the configuration rules and the back end; the scanners and
# comment removal of Pawn source text, shared by the passes and the script preparation.
stv_library(stvcc_text
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/text/Cp1251.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/text/PawnComments.cpp
)

stv_test(stvcc_text_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/text/Cp1251Test.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/text/PawnCommentsTest.cpp
  DEPS stvcc_text
)

# The configuration-parameter rules the parser, the passes and the printer share; below the lexer.
stv_library(stvcc_config
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/config/TwcKeywords.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/config/ScriptId.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/config/ParamTypeNames.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/config/ValueRules.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/config/ValueChecks.cpp
  PUBLIC_DEPS stvcc_model stvcc_text
)

stv_test(stvcc_config_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/config/ConfigRulesTest.cpp
  DEPS stvcc_config
)

stv_library(stvcc_twc
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/twc/TokenKind.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/NumberText.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/ProgramText.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/TwcLexer.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/TokenList.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/StringLiteral.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/PageDirectory.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/TwcParser.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/TwcParserChains.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/TwcParserConfig.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/TwcParserDecls.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/TwcParserLoops.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/TwcParserOperands.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/TwcParserStatements.cpp
  PUBLIC_DEPS stvcc_config stvcc_model stvcc_text
)

stv_test(stvcc_twc_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/twc/TwcChainsTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/twc/TwcConfigSectionTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/twc/ProgramTextTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/twc/TwcLexerTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/twc/TwcLoopLoweringTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/twc/TwcParserRobustnessTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/twc/TwcParserTest.cpp
  DEPS stvcc_twc
)

# Copies of a parsed program failing at every allocation; an executable of its own, since it
# replaces operator new.
stv_test(stvcc_program_copy_tests
  SOURCES ${PROJECT_SOURCE_DIR}/tests/stvcc/ast/ProgramCopyUnderExhaustionTest.cpp
  DEPS stvcc_twc
)

stv_bench(stvcc_twc_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/twc/TwcParserBench.cpp
  DEPS stvcc_twc
)

stv_fuzzer(stvcc_twc_fuzzer
  SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/twc/TwcParserFuzzer.cpp
  DEPS stvcc_twc
)
