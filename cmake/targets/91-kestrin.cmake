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
