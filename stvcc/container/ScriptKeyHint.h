// The note after an unreadable container that tells a wrong key from a damaged file.
#pragma once

#include <ostream>

#include "stvcc/container/ScriptKey.h"
#include "stvcc/container/TwsToAstParser.h"

namespace stvcc {

// After a container could not be read: when its bytes, deciphered or not, held no document, the
// note that tells a wrong key from a damaged file (never the key itself); nothing otherwise.
void printScriptKeyHint(adapters::TwsDecryptStatus status, const ScriptKeySelection& selection, std::ostream& out);

}  // namespace stvcc
