// LocalConstDef: one device local constant of the catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stvcc::schema {

// One device local constant of the catalogue.
struct LocalConstDef {
    std::int32_t id = 0;
    std::string type;
    std::string description;
    std::vector<std::string> aliases;
};

}  // namespace stvcc::schema
