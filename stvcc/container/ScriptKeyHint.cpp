// The note after an unreadable container that tells a wrong key from a damaged file.
#include "stvcc/container/ScriptKeyHint.h"

namespace stvcc {

void printScriptKeyHint(adapters::TwsDecryptStatus status, const ScriptKeySelection& selection, std::ostream& out) {
    if (status == adapters::TwsDecryptStatus::ParseFailed) {
        out << describeScriptKeyFailure(selection) << "\n";
    }
}

}  // namespace stvcc
