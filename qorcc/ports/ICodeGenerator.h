// The port that writes a project's script include project.inc.
#pragma once

#include <string>

#include "qorcc/domain/Project.h"

namespace qorcc::ports {

// Writes the script include project.inc for a project; the caller stores the text.
class ICodeGenerator {
public:
    virtual ~ICodeGenerator() = default;

    virtual std::string generateProjectInc(const domain::Project& project) const = 0;
};

}  // namespace qorcc::ports
