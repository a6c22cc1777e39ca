// CategoryDef: one editor palette category of the schema.
#pragma once

#include <cstdint>
#include <string>

namespace stvcc::schema {

// One editor palette category.
struct CategoryDef {
    std::string displayName;
    std::string color;
    std::int32_t order = 0;
};

}  // namespace stvcc::schema
