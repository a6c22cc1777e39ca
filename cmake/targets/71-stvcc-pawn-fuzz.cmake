# Fuzz target of the script compiler core (whole scripts through pc_compile).
if(STV_PAWN_SOURCES)
  stv_fuzzer(stvcc_pawn_fuzzer
    SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/pawn/PawnCompileFuzzer.cpp
    DEPS stvcc_pawn
  )
  if(STV_BUILD_FUZZ)
    # Coverage feedback has to reach the compiler itself, not only the fuzzer's entry.
    target_compile_options(stvcc_pawn PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endif()
