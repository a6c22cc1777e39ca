# Subsystem 17: device capability decoding and its Node-API plug-in `kestrin_addon`.
stv_library(kestrin_core
  SOURCES
    ${PROJECT_SOURCE_DIR}/lib/Kestrin/core/CapabilityRecord.cpp
    ${PROJECT_SOURCE_DIR}/lib/Kestrin/core/CurrentSpecDecoder.cpp
    ${PROJECT_SOURCE_DIR}/lib/Kestrin/core/KestrinCore.cpp
    ${PROJECT_SOURCE_DIR}/lib/Kestrin/core/LegacyLayouts.cpp
    ${PROJECT_SOURCE_DIR}/lib/Kestrin/core/LegacySpecDecoder.cpp
    ${PROJECT_SOURCE_DIR}/lib/Kestrin/core/ModelNameMatch.cpp
    ${PROJECT_SOURCE_DIR}/lib/Kestrin/core/ModuleTypes.cpp
    ${PROJECT_SOURCE_DIR}/lib/Kestrin/core/SpecWords.cpp
    ${PROJECT_SOURCE_DIR}/lib/Kestrin/core/TraitLookup.cpp
    ${PROJECT_SOURCE_DIR}/lib/Kestrin/core/TraitRegistry.cpp
    ${PROJECT_SOURCE_DIR}/lib/Kestrin/core/TypedQueries.cpp
)

# The handle table has no Node dependency, so it is tested on its own (threads included).
stv_library(kestrin_handles
  SOURCES ${PROJECT_SOURCE_DIR}/lib/Kestrin/adapters/napi/HandleTable.cpp
  PUBLIC_DEPS kestrin_core
)

if(STV_BUILD_ADDONS)
  stv_napi_addon(kestrin_addon
    SOURCES ${PROJECT_SOURCE_DIR}/lib/Kestrin/adapters/napi/KestrinAddon.cpp
    DEPS kestrin_handles kestrin_core
  )
  stv_node_test(kestrin_node ${PROJECT_SOURCE_DIR}/tests/kestrin/node)
endif()

stv_test(kestrin_core_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/tests/kestrin/CurrentSpecDecoderTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/kestrin/LegacySpecDecoderTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/kestrin/TraitRegistryTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/kestrin/TypedQueriesTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/kestrin/HandleTableTest.cpp
  DEPS kestrin_core kestrin_handles
)
