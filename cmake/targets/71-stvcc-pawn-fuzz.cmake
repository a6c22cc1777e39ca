# Fuzz target of the script compiler core (whole scripts through pc_compile).
if(STV_PAWN_SOURCES)
  stv_fuzzer(stvcc_pawn_fuzzer
    SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/pawn/PawnCompileFuzzer.cpp
    DEPS stvcc_pawn
  )
endif()
