// Reading a configurator container for the compile road, reporting why when it cannot be read.
#include "stvcc/cli/road/ContainerInput.h"

#include <sstream>

#include "stvcc/container/ScriptKeyHint.h"
#include "stvcc/container/TwsToAstParser.h"

namespace {

using Read = stvcc::Result<ContainerProgram, stvcc::Diagnostics>;

// Shared by both entry points, which differ in the parse callable they pass. One reader lives
// through the whole call so that its decrypt status and diagnostics can still be asked for after
// parsing.
template <typename Parse>
Read readWith(const stvcc::schema::Schema& schema, const stvcc::ScriptKeySelection& key, stvcc::ICompileSink& sink,
              const std::string& header, Parse parse) {
    stvcc::adapters::TwsToAstParser reader(&schema, key.key.data());
    auto result = parse(reader);
    if (!result.isOk()) {
        // The error is reported before it is moved into the failed result below; swapping the two
        // would report a moved-from value.
        sink.report(header, result.error());
        reportScriptKeyHint(reader.decryptStatus(), key, sink);
        return Read::fail(std::move(result.error()));
    }
    return Read::ok(ContainerProgram{std::move(result.value()), reader.diagnostics()});
}

}  // namespace

void reportScriptKeyHint(stvcc::adapters::TwsDecryptStatus status, const stvcc::ScriptKeySelection& key,
                         stvcc::ICompileSink& sink) {
    std::ostringstream hint;
    stvcc::printScriptKeyHint(status, key, hint);
    std::string text = hint.str();
    if (!text.empty()) {
        // Only one trailing newline is dropped, and an empty hint sends no message at all.
        if (text.back() == '\n') {
            text.pop_back();
        }
        sink.message(text);
    }
}

Read readContainerInput(const stvcc::schema::Schema& schema, const stvcc::ScriptKeySelection& key,
                        const std::string& path, stvcc::ICompileSink& sink, const std::string& header) {
    return readWith(schema, key, sink, header, [&path](stvcc::adapters::TwsToAstParser& reader) {
        return reader.parseFile(path);
    });
}

Read readContainerBytes(const stvcc::schema::Schema& schema, const stvcc::ScriptKeySelection& key,
                        std::vector<std::uint8_t> bytes, stvcc::ICompileSink& sink) {
    // Capturing by reference and moving the bytes out relies on readWith calling the lambda
    // exactly once, before this function returns.
    return readWith(schema, key, sink, "Parse error:", [&bytes](stvcc::adapters::TwsToAstParser& reader) {
        return reader.parseBytes(std::move(bytes));
    });
}
