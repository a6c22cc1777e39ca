// The container reader: a configurator container's file or bytes decoded and converted to a program.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "stvcc/Diagnostic.h"
#include "stvcc/Result.h"
#include "stvcc/ast/Program.h"
#include "stvcc/container/ScriptKey.h"
#include "stvcc/container/TwsPayloadForm.h"
#include "stvcc/container/TwsReaderState.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::adapters {

// The outcome of decoding a container file.
enum class TwsDecryptStatus : std::uint8_t {
    Ok = 0,
    OpenFailed = 1,
    BadSize = 2,
    ParseFailed = 3,
    TextRefused = 4,  // open JSON text nested too deep or too large for its size: no key would help
};

// Turns a configurator container (its diagram and variables) into a program like the one the
// program-text parser builds. One reader serves one conversion on one thread; the schema and the
// key must outlive it. Every error is a code-10 syntax diagnostic; a conversion reports all it
// finds and fails when any is an error. The parts of the conversion share the reader's state.
class TwsToAstParser {
public:
    using Json = nlohmann::json;
    using ProgramResult = Result<ast::Program, Diagnostics>;

    // A null key means the built-in key.
    TwsToAstParser(const schema::Schema* schema, const std::uint8_t* key);

    ProgramResult parseFile(const std::string& path);
    ProgramResult parseBytes(std::vector<std::uint8_t> bytes);
    ProgramResult parseJson(const Json& document);
    // The container's document, or null; decryptStatus(), payloadForm() and lastError() say why.
    // A Qt Binary JSON payload that declares more bytes than the file holds is refused (BadSize).
    Json decryptToJson(const std::string& path);

    TwsDecryptStatus decryptStatus() const { return m_decryptStatus; }
    TwsPayloadForm payloadForm() const { return m_payloadForm; }
    const std::string& lastError() const { return m_lastError; }
    const Diagnostics& diagnostics() const { return m_state.diagnostics; }

    // The program name of every script by its container name, as a conversion of the document
    // names it; empty for a document whose variables do not read.
    std::map<std::string, std::string> scriptProgramNames(const Json& document);

private:
    // Chains that share their objects multiply them; past this many steps in all a crafted
    // diagram would only exhaust memory.
    static constexpr std::size_t MAX_TOTAL_STEPS = 1000000;

    ProgramResult convert(const Json& document);

    ScriptKey m_ownKey;
    const std::uint8_t* m_key;
    TwsDecryptStatus m_decryptStatus = TwsDecryptStatus::Ok;
    TwsPayloadForm m_payloadForm = TwsPayloadForm::Undecodable;
    std::string m_lastError;
    TwsReaderState m_state;
};

}  // namespace stvcc::adapters
