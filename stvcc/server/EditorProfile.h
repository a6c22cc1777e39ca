#pragma once

#include <nlohmann/json.hpp>

#include "stvcc/schema/ParamDef.h"

namespace stvcc::server {

// One parameter definition as the editor's forms read it; a field that takes references without
// naming their kinds gets the three the editor offers ("global", "const", "localConst").
nlohmann::json serializeParamDef(const schema::ParamDef& param);

}  // namespace stvcc::server
