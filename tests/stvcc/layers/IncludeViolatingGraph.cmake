# A library that links within its layer but includes a header of a library it does not link: the
# graph checks' header naming the symbol table, built by the passes, which the graph does not link,
# through a header of no library.
set(STV_INCLUDE_ROOT ${CMAKE_CURRENT_LIST_DIR}/tree)
set(STV_LAYERS model passes graph)
set(STV_LAYER_model_LIBRARIES stvcc_model)
set(STV_LAYER_passes_LIBRARIES stvcc_passes)
set(STV_LAYER_passes_NEEDS model)
set(STV_LAYER_graph_LIBRARIES stvcc_cfg)
set(STV_LAYER_graph_NEEDS model)
set(STV_LINKS_stvcc_passes stvcc_model)
set(STV_LINKS_stvcc_cfg stvcc_model)
set(STV_SOURCES_stvcc_model ${STV_INCLUDE_ROOT}/stvcc/model/Diagnostic.cpp)
set(STV_SOURCES_stvcc_passes ${STV_INCLUDE_ROOT}/stvcc/SymbolTable.cpp)
set(STV_SOURCES_stvcc_cfg ${STV_INCLUDE_ROOT}/stvcc/cfg/GraphChecks.cpp)
