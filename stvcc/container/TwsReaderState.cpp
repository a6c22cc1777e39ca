// The container reader's state: its start and its error form.
#include "stvcc/container/TwsReaderState.h"

namespace stvcc::adapters {

namespace {

constexpr std::int32_t READER_ERROR_CODE = 10;

}  // namespace

TwsReaderState newReaderState(const schema::Schema* schema) {
    TwsReaderState state;
    state.schema = schema;
    if (schema != nullptr) {
        for (const auto& [name, localConst] : schema->localConsts) {
            state.localConstNamesById[localConst.id] = name;
        }
    }
    return state;
}

void emitError(TwsReaderState& state, const std::string& message) {
    state.diagnostics.emplace_back(Severity::Error, READER_ERROR_CODE, message, DiagnosticCategory::Syntax);
}

}  // namespace stvcc::adapters
