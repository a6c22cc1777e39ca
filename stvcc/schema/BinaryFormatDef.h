// BinaryFormatDef: the schema's device image settings, with its protocol versions.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace stvcc::schema {

struct ProtocolVersion {
    std::string name;
    std::vector<std::string> features;
};

// Device image settings: variable-class base indices, user event offset, protocol versions.
struct BinaryFormatDef {
    std::map<std::string, std::string> varOffsets;
    std::int32_t userEventsOffset = 0;
    std::map<std::string, ProtocolVersion> protocolVersions;
};

}  // namespace stvcc::schema
