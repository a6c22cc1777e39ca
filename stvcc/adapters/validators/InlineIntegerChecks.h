// The inline integer checks under the passes' names, for readers not yet including the schema's header.
#pragma once

#include "stvcc/schema/InlineIntegerChecks.h"

namespace stvcc::adapters::validators {

using schema::inlineIntegerError;
using schema::validateInlineBlockValues;
using schema::validateInlineIntegerJson;

}  // namespace stvcc::adapters::validators
