# What ships: the natives file beside stvcc in the build tree, the install layout of the four
# deliverables with the README, docs/ and the examples, and the tests that run the README's quick
# start, the documents' examples and an installed tree.
include(GNUInstallDirs)

# stvcc finds share/stvcc/config/pawn_natives.json beside itself, so scripts compile in the build
# tree without --pawn-natives, as they do with an installed stvcc (share/stvcc/config under the
# prefix). Not config/ beside stvcc: that is also ./config/ for whatever runs in the build folder.
set(STV_NATIVES_SOURCE ${PROJECT_SOURCE_DIR}/examples/config/pawn_natives.json)
stv_build_tree_copy(stvcc_natives_file ${STV_NATIVES_SOURCE} ${PROJECT_BINARY_DIR}/share/stvcc/config/pawn_natives.json)

# The shipped examples, file by file: what a user's own runs leave beside them (a generated
# project.inc, images) is neither installed nor copied by the tests.
set(STV_EXAMPLE_FILES
  alarm.tws
  config/pawn_natives.json
  odometer.twc
  qorcc/coldchain/main.p
  qorcc/coldchain/tw_natives.inc
  qorcc/coldchain/tw_project.json
  qorcc/fleetlog/main.p
  qorcc/fleetlog/tw_natives.inc
  qorcc/fleetlog/tw_project.json
  scripts/trip_text.p
  speed-limit.twc
  tracker.twc
)

# An install copies every deliverable this tree configures, or nothing: one that is not built yet
# stops it before the first file, with the command that builds it.
set(STV_DELIVERABLES "")
foreach(deliverable stvcc qorcc pexilane kestrin_addon)
  if(TARGET ${deliverable})
    list(APPEND STV_DELIVERABLES ${deliverable})
  endif()
endforeach()
set(stv_install_check "set(stv_not_built \"\")\n")
foreach(deliverable IN LISTS STV_DELIVERABLES)
  string(APPEND stv_install_check
    "if(NOT EXISTS \"$<TARGET_FILE:${deliverable}>\")\n  list(APPEND stv_not_built ${deliverable})\nendif()\n")
endforeach()
# (Indented, so that CMake prints the message as one line.)
string(APPEND stv_install_check [[
if(stv_not_built)
  list(JOIN stv_not_built ", " stv_not_built)
  message(FATAL_ERROR " not built yet: ${stv_not_built}; run \"]] "cmake --build ${PROJECT_BINARY_DIR}" [[\" first (nothing was installed)")
endif()
]])
install(CODE "${stv_install_check}")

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
# The README with docs/ and examples/ beside it, as in the repository, so that its links and the
# paths its quick start names hold in the installed tree too.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.md")
foreach(file IN LISTS STV_EXAMPLE_FILES)
  get_filename_component(folder ${file} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/${file} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/${folder})
endforeach()

# The documents' examples and the README check what the tools print, which the plain build shows
# as well as a sanitizer build would, at a fraction of its time.
if(NOT STV_BUILD_TESTS OR STV_SANITIZE)
  return()
endif()

# stv_markdown_test(<name> <test file> [VAR=value ...]): a node test of a document's examples or of
# the README, against this build tree.
function(stv_markdown_test name file)
  add_test(NAME ${name} COMMAND node --test ${PROJECT_SOURCE_DIR}/tests/e2e/${file})
  list(JOIN ARGN ";" extra)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "STV_SOURCE_DIR=${PROJECT_SOURCE_DIR};STV_BINARY_DIR=${PROJECT_BINARY_DIR};${extra}"
    LABELS node)
endfunction()

stv_markdown_test(language_doc_e2e docs/language.test.js)
stv_markdown_test(qorcc_project_doc_e2e docs/qorcc-project.test.js)
stv_markdown_test(natives_file_doc_e2e docs/natives-file.test.js)

# The plug-ins' examples, the README's quick start and an installed tree need the plug-ins.
if(NOT STV_BUILD_ADDONS)
  return()
endif()
stv_markdown_test(plugins_doc_e2e docs/plugins.test.js)

# The suites that read examples/ through STV_EXAMPLES_DIR (tests/e2e/ExamplesDir.h): the README's
# test runs them again on the copy of the examples its quick start ran in. They keep their work
# folders in this build tree, so ctest never runs them beside it.
set(STV_EXAMPLE_SUITES qorcc_e2e_tests qorcc_project_inc_compile_tests)
set(stv_example_suites "")
foreach(suite IN LISTS STV_EXAMPLE_SUITES)
  if(TARGET ${suite})
    list(APPEND stv_example_suites ${PROJECT_BINARY_DIR}/${suite})
  endif()
endforeach()
list(JOIN stv_example_suites "," stv_example_suites)
list(JOIN STV_EXAMPLE_SUITES "|" stv_suite_names)
get_property(stv_tests DIRECTORY PROPERTY TESTS)
foreach(registered IN LISTS stv_tests)
  if(registered MATCHES "^(${stv_suite_names})(_[0-9]+)?$")
    set_tests_properties(${registered} PROPERTIES RESOURCE_LOCK stv_example_suites)
  endif()
endforeach()

list(JOIN STV_EXAMPLE_FILES "," stv_example_list)
stv_markdown_test(readme_e2e readme STV_EXAMPLE_FILES=${stv_example_list} STV_EXAMPLES_SUITES=${stv_example_suites})
set_tests_properties(readme_e2e PROPERTIES RESOURCE_LOCK stv_example_suites)
stv_markdown_test(install_e2e install STV_EXAMPLE_FILES=${stv_example_list})
