// Declares the writers of the live-data and archive descriptor blocks of project.inc.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "qorcc/domain/Project.h"

namespace qorcc::infrastructure {

// Registers live-data or archive fields on a descriptor: one guarded chain of calls, or the
// per-field forms when an ENUM or DATA_MAP field needs them.
void emitMetaAddFields(std::ostringstream& out, const std::string& blockName,
                       const std::vector<domain::ConfigField>& fields, const std::string& descName,
                       const std::string& indent);

// Creates the block's descriptor `<lower>MetaDesc` under its UUID define; leaves init on failure.
void emitNewMeta(std::ostringstream& out, const std::string& blockName, const std::string& indent);

// The archive block of init: look the client up, else create its descriptor and register it;
// either way keep its id in a device variable.
void emitArchive(std::ostringstream& out, const domain::Archive& archive);

}  // namespace qorcc::infrastructure
