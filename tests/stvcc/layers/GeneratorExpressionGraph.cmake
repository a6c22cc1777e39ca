# A link above its layer written inside generator expressions: the passes reaching the scripts
# through $<BUILD_INTERFACE:…> and the script compiler through a condition's value.
set(STV_LAYERS base passes scripts)
set(STV_LAYER_base_LIBRARIES stvcc_io stvcc_pawn)
set(STV_LAYER_passes_LIBRARIES stvcc_passes)
set(STV_LAYER_passes_NEEDS base)
set(STV_LAYER_scripts_LIBRARIES stvcc_scripts stvcc_road)
set(STV_LAYER_scripts_NEEDS passes)
set(STV_LINKS_stvcc_passes stvcc_io [==[$<LINK_ONLY:stvcc_io>]==] [==[$<BUILD_INTERFACE:stvcc_scripts>]==]
  [==[$<$<CONFIG:Debug>:$<LINK_ONLY:stvcc_road>>]==] [==[$<$<CXX_COMPILER_ID:Clang>:-Wno-missing-braces>]==])
set(STV_LINKS_stvcc_scripts stvcc_pawn stvcc_passes)
