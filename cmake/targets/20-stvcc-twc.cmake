# Subsystem 2: program text front end (lexer, parser, loop lowering) and configuration-parameter rules.

# UTF-8 to Windows-1251, shared by the configuration rules and the back end.
stv_library(stvcc_text
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/text/Cp1251.cpp
)

stv_test(stvcc_text_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/text/Cp1251Test.cpp
  DEPS stvcc_text
)
