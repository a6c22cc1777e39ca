// The code generator that writes a project's project.inc.
#pragma once

#include "qorcc/ports/ICodeGenerator.h"

namespace qorcc::infrastructure {

// Writes project.inc: the project's defines and the public function init that registers the
// project with the device. A pure function of the project; it checks nothing.
class CppCodeGenerator : public ports::ICodeGenerator {
public:
    std::string generateProjectInc(const domain::Project& project) const override;
};

}  // namespace qorcc::infrastructure
