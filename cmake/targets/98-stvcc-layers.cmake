# The stvcc libraries in the order of building: each layer, its libraries and the layers it needs.
# A library may link only the libraries of its own layer and of the layers below it along these
# needs, and include only the headers of libraries it links; the test stvcc_link_layers walks the
# link graph as CMake has it and the includes of every library's files, and fails on any other link
# or include (cmake/CheckLinkLayers.cmake), so the passes and the structure analyses stay free of
# the script compiler, the container library and libcrypto, and the server of the command line.
set(STV_LAYERS
  base hashing model front_end passes graph back_end container artifacts script_core scripts structure
  verification printer editor road command_line server)
# Files, text, JSON and the project's compile settings.
set(STV_LAYER_base_LIBRARIES stvcc_io stvcc_text stvcc_json stv_warnings nlohmann_json::nlohmann_json Threads::Threads)
set(STV_LAYER_hashing_LIBRARIES stvcc_sha256 OpenSSL::Crypto)
set(STV_LAYER_hashing_NEEDS base)
set(STV_LAYER_model_LIBRARIES stvcc_model stvcc_name_order)
set(STV_LAYER_model_NEEDS base)
set(STV_LAYER_front_end_LIBRARIES stvcc_config stvcc_twc)
set(STV_LAYER_front_end_NEEDS model)
set(STV_LAYER_passes_LIBRARIES stvcc_passes)
set(STV_LAYER_passes_NEEDS front_end)
set(STV_LAYER_graph_LIBRARIES stvcc_cfg)
set(STV_LAYER_graph_NEEDS model)
set(STV_LAYER_back_end_LIBRARIES stvcc_linear)
set(STV_LAYER_back_end_NEEDS graph passes)
set(STV_LAYER_container_LIBRARIES stvcc_container stvcc_tws ZLIB::ZLIB)
set(STV_LAYER_container_NEEDS passes)
set(STV_LAYER_artifacts_LIBRARIES stvcc_artifacts)
set(STV_LAYER_artifacts_NEEDS container hashing)
# The script compiler core stands alone.
set(STV_LAYER_script_core_LIBRARIES stvcc_pawn)
set(STV_LAYER_script_core_NEEDS base)
set(STV_LAYER_scripts_LIBRARIES stvcc_scripts)
set(STV_LAYER_scripts_NEEDS back_end container hashing script_core)
set(STV_LAYER_structure_LIBRARIES stvcc_structure)
set(STV_LAYER_structure_NEEDS graph)
set(STV_LAYER_verification_LIBRARIES stvcc_verification)
set(STV_LAYER_verification_NEEDS passes structure)
set(STV_LAYER_printer_LIBRARIES stvcc_printer)
set(STV_LAYER_printer_NEEDS verification)
set(STV_LAYER_editor_LIBRARIES stvcc_editor)
set(STV_LAYER_editor_NEEDS passes structure)
set(STV_LAYER_road_LIBRARIES stvcc_road)
set(STV_LAYER_road_NEEDS scripts artifacts)
set(STV_LAYER_command_line_LIBRARIES stvcc_cli)
set(STV_LAYER_command_line_NEEDS road printer)
set(STV_LAYER_server_LIBRARIES stvcc_server)
set(STV_LAYER_server_NEEDS road printer editor)

# The link graph once every fragment has declared its targets: what each library of a layer links,
# privately or publicly (a static library's private links reach every executable that uses it), as
# CMake has it, generator expressions and all, and the sources it builds, whose includes the check
# reads.
function(stv_write_link_layers file)
  set(text "# Written by cmake/targets/98-stvcc-layers.cmake; read by cmake/CheckLinkLayers.cmake.\n")
  string(APPEND text "set(STV_INCLUDE_ROOT [==[${PROJECT_SOURCE_DIR}]==])\n")
  string(APPEND text "set(STV_LAYERS ${STV_LAYERS})\n")
  foreach(layer IN LISTS STV_LAYERS)
    string(APPEND text "set(STV_LAYER_${layer}_LIBRARIES ${STV_LAYER_${layer}_LIBRARIES})\n")
    string(APPEND text "set(STV_LAYER_${layer}_NEEDS ${STV_LAYER_${layer}_NEEDS})\n")
    foreach(library IN LISTS STV_LAYER_${layer}_LIBRARIES)
      if(NOT TARGET ${library})
        continue()
      endif()
      get_target_property(imported ${library} IMPORTED)
      if(imported)
        continue()
      endif()
      get_target_property(direct ${library} LINK_LIBRARIES)
      get_target_property(usage ${library} INTERFACE_LINK_LIBRARIES)
      set(links "")
      foreach(entry IN LISTS direct usage)
        if(entry MATCHES "-NOTFOUND$" OR entry MATCHES "^-")
          continue()
        endif()
        if(NOT entry IN_LIST links)
          list(APPEND links "${entry}")
        endif()
      endforeach()
      string(MAKE_C_IDENTIFIER "${library}" id)
      string(APPEND text "set(STV_LINKS_${id}")
      foreach(entry IN LISTS links)
        string(APPEND text " [==[${entry}]==]")
      endforeach()
      string(APPEND text ")\n")
      get_target_property(source_dir ${library} SOURCE_DIR)
      get_target_property(sources ${library} SOURCES)
      set(files "")
      foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<")
          continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
        list(APPEND files " [==[${source}]==]")
      endforeach()
      list(JOIN files "" files)
      string(APPEND text "set(STV_SOURCES_${id}${files})\n")
    endforeach()
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()

if(STV_BUILD_TESTS)
  set(STV_LINK_LAYERS_FILE ${PROJECT_BINARY_DIR}/stvcc-link-layers.cmake)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL stv_write_link_layers ${STV_LINK_LAYERS_FILE})
  add_test(NAME stvcc_link_layers
    COMMAND ${CMAKE_COMMAND} -DGRAPH=${STV_LINK_LAYERS_FILE} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLinkLayers.cmake)
  # The check itself, on a graph with the passes above their layer.
  add_test(NAME stvcc_link_layers_catch_a_violation
    COMMAND ${CMAKE_COMMAND} -DGRAPH=${PROJECT_SOURCE_DIR}/tests/stvcc/layers/ViolatingGraph.cmake
      -P ${PROJECT_SOURCE_DIR}/cmake/CheckLinkLayers.cmake)
  set_tests_properties(stvcc_link_layers_catch_a_violation PROPERTIES PASS_REGULAR_EXPRESSION
    "stvcc_passes \\(layer passes\\) links stvcc_scripts \\(layer scripts\\), which its layer does not need: stvcc_passes -> stvcc_scripts")
  # The same links written inside generator expressions, which count as links.
  add_test(NAME stvcc_link_layers_catch_a_generator_expression
    COMMAND ${CMAKE_COMMAND} -DGRAPH=${PROJECT_SOURCE_DIR}/tests/stvcc/layers/GeneratorExpressionGraph.cmake
      -P ${PROJECT_SOURCE_DIR}/cmake/CheckLinkLayers.cmake)
  set_tests_properties(stvcc_link_layers_catch_a_generator_expression PROPERTIES PASS_REGULAR_EXPRESSION
    "stvcc_passes \\(layer passes\\) links stvcc_scripts \\(layer scripts\\), which its layer does not need: stvcc_passes -> stvcc_scripts\n *stvcc_passes \\(layer passes\\) links stvcc_road \\(layer scripts\\), which its layer does not need: stvcc_passes -> stvcc_road\n\n")
  # A header of a library the includer does not link, reached through a header of no library.
  add_test(NAME stvcc_link_layers_catch_an_include
    COMMAND ${CMAKE_COMMAND} -DGRAPH=${PROJECT_SOURCE_DIR}/tests/stvcc/layers/IncludeViolatingGraph.cmake
      -P ${PROJECT_SOURCE_DIR}/cmake/CheckLinkLayers.cmake)
  set_tests_properties(stvcc_link_layers_catch_an_include PROPERTIES PASS_REGULAR_EXPRESSION
    "stvcc_cfg \\(layer graph\\) includes stvcc/SymbolTable.h of stvcc_passes \\(layer passes\\), which stvcc_cfg does not link: stvcc/cfg/GraphChecks.h -> stvcc/cfg/CheckPort.h -> stvcc/SymbolTable.h\n\n")
endif()
