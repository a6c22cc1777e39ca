// Writes the JSON output documents: one compact line, early failures, internal and memory failures.
#include "qorcc/cli/OutputDocument.h"

namespace qorcc::cli {

// Prints each result as one flushed line of JSON, with failures sharing the shape that
// earlyFailureDocument builds. The ordinary writer lets exceptions through, while the two
// last-resort writers avoid them by replacing bad bytes or by falling back to plain text.
void writeJson(const nlohmann::json& document, std::ostream& out) {
    out << document.dump() << '\n' << std::flush;
}

nlohmann::json earlyFailureDocument(const std::string& code, const std::string& message) {
    const nlohmann::json diagnostic = {
        {"code", code}, {"message", message}, {"severity", "error"}, {"source", "qorcc"}};
    // The explicit array keeps "diagnostics" a list even with a single entry.
    return {{"diagnostics", nlohmann::json::array({diagnostic})}, {"ok", false}};
}

int failEarly(std::ostream& out, const std::string& code, const std::string& message, int status) {
    writeJson(earlyFailureDocument(code, message), out);
    return status;
}

void writeInternalFailure(const std::string& message, std::ostream& out) {
    out << earlyFailureDocument("CLI_INTERNAL_ERROR", message)
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
        << '\n'
        << std::flush;
}

void writeOutOfMemory(const char* activity, std::ostream& out) noexcept {
    try {
        writeJson(earlyFailureDocument("CLI_OUT_OF_MEMORY", std::string("out of memory while ") + activity), out);
        return;
    } catch (...) {
        // The failed attempt may have left error flags on the stream, and with those set the
        // writes below would print nothing.
        out.clear();
    }
    out << R"({"diagnostics":[{"code":"CLI_OUT_OF_MEMORY","message":"out of memory while )" << activity
        << R"(","severity":"error","source":"qorcc"}],"ok":false})" << '\n'
        << std::flush;
}

}  // namespace qorcc::cli
