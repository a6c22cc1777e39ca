# Fuzz target of the script compiler core (whole scripts through pc_compile).
if(STV_PAWN_SOURCES)
  stv_fuzzer(stvcc_pawn_fuzzer
    SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/pawn/PawnCompileFuzzer.cpp
    DEPS stvcc_pawn
  )
endif()

# The same target as a plain process over given inputs: a run must leave no temporary folder
# behind in $TMPDIR.
if(STV_PAWN_SOURCES AND STV_BUILD_TESTS)
  stv_executable(stvcc_pawn_fuzz_replay
    SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/pawn/PawnCompileFuzzer.cpp ${PROJECT_SOURCE_DIR}/tests/fuzz/FuzzInputReplay.cpp
    DEPS stvcc_pawn
  )
  add_test(NAME stvcc_pawn_fuzzer_leaves_no_folder
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/fuzz/pawn/LeavesNoFolder.sh $<TARGET_FILE:stvcc_pawn_fuzz_replay>
      ${PROJECT_SOURCE_DIR}/tests/stvcc/pawn/stmt/corpus/01_blink_timer.p)
endif()
