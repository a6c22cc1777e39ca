# Program text printer, loop pattern detection, printing chains from their graphs and verified
# printing. The parser library does not depend on it.
stv_library(stvcc_printer
  SOURCES
    ${PROJECT_SOURCE_DIR}/stvcc/twc/printer/LoopPatternDetector.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/printer/TwcPrinter.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/printer/DeclarationPrinter.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/printer/PagePrinter.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/printer/PrinterText.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/printer/PrinterNames.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/printer/PrinterValues.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/printer/PrinterTokens.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/printer/StepPrinter.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/printer/JumpPrinter.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/printer/LabelFlowPrinter.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/printer/LoopPrinter.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/printer/ExecutableGraph.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/printer/VerifiedChainPrinter.cpp
    ${PROJECT_SOURCE_DIR}/stvcc/twc/printer/VerifiedPrint.cpp
  PUBLIC_DEPS stvcc_twc stvcc_passes stvcc_name_order stvcc_structure stvcc_verification
)

stv_test(stvcc_printer_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/stvcc/twc/printer/LoopPatternDetectorTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/twc/printer/TwcPrinterFlowTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/twc/printer/TwcPrinterLayoutTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/twc/printer/TwcPrinterRobustnessTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/twc/printer/TwcPrinterRoundTripTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/twc/printer/TwcPrinterStepsTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/twc/printer/VerifiedChainPrinterTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/stvcc/twc/printer/VerifiedPrintTest.cpp
  DEPS stvcc_printer stvcc_road
)

stv_bench(stvcc_printer_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/twc/TwcPrinterBench.cpp
  DEPS stvcc_printer
)

stv_bench(stvcc_verified_print_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/twc/VerifiedPrintBench.cpp
  DEPS stvcc_printer
)
