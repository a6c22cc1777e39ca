# What ships: the natives file beside stvcc in the build tree, the install layout of the four
# deliverables, and the tests that run the README's quick start and an installed tree.
include(GNUInstallDirs)

# stvcc finds share/stvcc/config/pawn_natives.json beside itself, so scripts compile in the build
# tree without --pawn-natives, as they do with an installed stvcc (share/stvcc/config under the
# prefix). Not config/ beside stvcc: that is also ./config/ for whatever runs in the build folder.
set(STV_NATIVES_SOURCE ${PROJECT_SOURCE_DIR}/examples/config/pawn_natives.json)
stv_build_tree_copy(stvcc_natives_file ${STV_NATIVES_SOURCE} ${PROJECT_BINARY_DIR}/share/stvcc/config/pawn_natives.json)

if(TARGET stvcc)
  add_dependencies(stvcc stvcc_natives_file)
  install(TARGETS stvcc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${STV_PAWN_INCLUDE_SOURCE} DESTINATION ${CMAKE_INSTALL_DATADIR}/stvcc/pawn-include)
  install(FILES ${STV_NATIVES_SOURCE} DESTINATION ${CMAKE_INSTALL_DATADIR}/stvcc/config)
endif()
if(TARGET qorcc)
  install(TARGETS qorcc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# Node looks in <its prefix>/lib/node for modules; any other prefix goes on NODE_PATH.
foreach(addon pexilane kestrin_addon)
  if(TARGET ${addon})
    install(TARGETS ${addon} LIBRARY DESTINATION lib/node)
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The README's quick start, block by block as written, against this build tree; and an install
# into a temporary prefix whose stvcc compiles the scripted example without options. Both need
# the plug-ins, which a sanitizer build cannot load into node.
if(STV_BUILD_TESTS AND STV_BUILD_ADDONS AND NOT STV_SANITIZE)
  foreach(check readme install)
    add_test(NAME ${check}_e2e COMMAND node --test ${PROJECT_SOURCE_DIR}/tests/e2e/${check})
    set_tests_properties(${check}_e2e PROPERTIES
      ENVIRONMENT "STV_SOURCE_DIR=${PROJECT_SOURCE_DIR};STV_BINARY_DIR=${PROJECT_BINARY_DIR}"
      LABELS node)
  endforeach()
endif()
