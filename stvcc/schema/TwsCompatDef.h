// TwsCompatDef: the name tables for configurator containers.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace stvcc::schema {

// Name tables for configurator containers.
struct TwsCompatDef {
    std::map<std::string, std::string> actionNameAliases;
    std::map<std::string, std::string> triggerNameAliases;
    std::vector<std::string> mandatoryConsts;
    std::map<std::string, std::string> mandatoryStringDefaults;
    std::string constsSortBy = "name";
    bool constsCaseSensitive = false;
    std::string globalsSortBy = "name";
    bool globalsCaseSensitive = false;
};

}  // namespace stvcc::schema
