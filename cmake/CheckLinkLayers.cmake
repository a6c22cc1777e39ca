# Checks the stvcc libraries' link graph against their layers: cmake -DGRAPH=<file> -P CheckLinkLayers.cmake.
# The graph file (written at configure time by cmake/targets/98-stvcc-layers.cmake, or a test's
# fixture) sets STV_LAYERS, STV_LAYER_<layer>_LIBRARIES, STV_LAYER_<layer>_NEEDS and, for every
# library of a layer that links anything, STV_LINKS_<library as a C identifier>. A library may link,
# directly or through others, the libraries of its own layer and of the layers it needs, and of
# theirs; anything else is reported with the chain of links that brings it in, and fails the check.
cmake_minimum_required(VERSION 3.25)

if(NOT GRAPH)
  message(FATAL_ERROR "usage: cmake -DGRAPH=<link graph file> -P CheckLinkLayers.cmake")
endif()
include(${GRAPH})

foreach(layer IN LISTS STV_LAYERS)
  foreach(library IN LISTS STV_LAYER_${layer}_LIBRARIES)
    string(MAKE_C_IDENTIFIER "${library}" id)
    set(layer_of_${id} ${layer})
  endforeach()
endforeach()

# The layers a layer may reach: itself and what it needs, transitively.
function(reachable_layers layer out)
  set(found ${layer})
  set(queue ${layer})
  while(queue)
    list(POP_FRONT queue current)
    foreach(needed IN LISTS STV_LAYER_${current}_NEEDS)
      if(NOT needed IN_LIST found)
        list(APPEND found ${needed})
        list(APPEND queue ${needed})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(problems "")
foreach(layer IN LISTS STV_LAYERS)
  reachable_layers(${layer} allowed)
  foreach(library IN LISTS STV_LAYER_${layer}_LIBRARIES)
    # Breadth first through the libraries it links; a library outside the allowed layers is reported
    # once, with the path that reached it first, and not walked further.
    string(MAKE_C_IDENTIFIER "${library}" id)
    set(path_${id} "${library}")
    set(seen ${library})
    set(queue ${library})
    while(queue)
      list(POP_FRONT queue current)
      string(MAKE_C_IDENTIFIER "${current}" current_id)
      foreach(linked IN LISTS STV_LINKS_${current_id})
        if(linked IN_LIST seen)
          continue()
        endif()
        list(APPEND seen ${linked})
        string(MAKE_C_IDENTIFIER "${linked}" linked_id)
        set(path_${linked_id} "${path_${current_id}} -> ${linked}")
        if(NOT DEFINED layer_of_${linked_id})
          list(APPEND problems "${library} (layer ${layer}) links ${linked}, which has no layer: ${path_${linked_id}}")
        elseif(NOT layer_of_${linked_id} IN_LIST allowed)
          list(APPEND problems
            "${library} (layer ${layer}) links ${linked} (layer ${layer_of_${linked_id}}), which its layer does not need: ${path_${linked_id}}")
        else()
          list(APPEND queue ${linked})
        endif()
      endforeach()
    endwhile()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " shown)
  message(FATAL_ERROR "libraries that link above their layer:\n  ${shown}")
endif()
list(LENGTH STV_LAYERS layers)
message(STATUS "every library links within its layer and the layers below it (${layers} layers)")
