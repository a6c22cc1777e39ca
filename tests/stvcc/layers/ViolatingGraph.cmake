# A link graph with one library above its layer: the passes reaching the script compiler through the scripts.
set(STV_LAYERS base passes scripts)
set(STV_LAYER_base_LIBRARIES stvcc_io stvcc_pawn)
set(STV_LAYER_passes_LIBRARIES stvcc_passes)
set(STV_LAYER_passes_NEEDS base)
set(STV_LAYER_scripts_LIBRARIES stvcc_scripts)
set(STV_LAYER_scripts_NEEDS passes)
set(STV_LINKS_stvcc_passes stvcc_io stvcc_scripts)
set(STV_LINKS_stvcc_scripts stvcc_pawn stvcc_passes)
