// The container reader: a configurator container's file or bytes decoded and converted to a program.
#include "stvcc/container/TwsToAstParser.h"

#include "stvcc/container/QbjsReader.h"
#include "stvcc/container/TwsChainFinder.h"
#include "stvcc/container/TwsDocument.h"
#include "stvcc/container/TwsFilterInputs.h"
#include "stvcc/container/TwsPayload.h"
#include "stvcc/container/TwsProgramAssembly.h"
#include "stvcc/container/TwsVarTables.h"
#include "stvcc/io/BoundedJson.h"
#include "stvcc/io/RegularFile.h"

namespace stvcc::adapters {

namespace {

ScriptKey builtInKey() {
    // No options and no environment: resolution ends at the built-in key.
    auto resolved = resolveScriptKey(ScriptKeyOptions{}, [](const std::string&) { return std::optional<std::string>(); });
    return resolved.isOk() ? resolved.value().key : ScriptKey();
}

// The older layout kept a variable's category under "group" and a step's categories under
// "parametersVarGroups".
void rewriteVersion2(nlohmann::json& document) {
    if (document.contains("vars") && document["vars"].is_array()) {
        for (nlohmann::json& entry : document["vars"]) {
            if (entry.is_object() && !entry.contains("category")) {
                entry["category"] = twsTextMember(entry, "group");
                entry["group"] = "Algorithms";
            }
        }
    }
    if (document.contains("diagramObjects") && document["diagramObjects"].is_array()) {
        for (nlohmann::json& object : document["diagramObjects"]) {
            if (object.is_object() && !object.contains("parametersVarCategories")) {
                object["parametersVarCategories"] =
                    object.contains("parametersVarGroups") ? object["parametersVarGroups"] : nlohmann::json::array();
            }
        }
    }
}

}  // namespace

TwsToAstParser::TwsToAstParser(const schema::Schema* schema, const std::uint8_t* key)
    : m_state(newReaderState(schema)) {
    if (key == nullptr) {
        m_ownKey = builtInKey();
        m_key = m_ownKey.data();
    } else {
        m_key = key;
    }
}

TwsToAstParser::Json TwsToAstParser::decryptToJson(const std::string& path) {
    m_decryptStatus = TwsDecryptStatus::Ok;
    m_lastError.clear();
    std::vector<std::uint8_t> bytes;
    if (const io::FileReadFailure failure = io::readRegularFile(path, bytes); failure != io::FileReadFailure::None) {
        m_lastError = io::readFailureMessage(path, failure, io::NO_SIZE_LIMIT);
        m_decryptStatus = TwsDecryptStatus::OpenFailed;
        return nullptr;
    }
    std::string refusal;
    Json document = readTwsPayload(bytes.data(), bytes.size(), m_key, m_payloadForm, &refusal);
    switch (m_payloadForm) {
        case TwsPayloadForm::Plain:
        case TwsPayloadForm::Encrypted: {
            // Qt Binary JSON keeps its member table at the end, so a file cut short reads as a
            // document that lost members (all of them when the table went): used, it would
            // silently become another program, or be written back without them. The bytes now
            // hold the open payload, whichever form it came in.
            const auto declared = QbjsReader::declaredSize(bytes.data(), bytes.size());
            if (declared && *declared > bytes.size()) {
                m_decryptStatus = TwsDecryptStatus::BadSize;
                m_lastError = "Qt Binary JSON data is cut short (declares " + std::to_string(*declared) +
                              " bytes, the file holds " + std::to_string(bytes.size()) + ")";
                return nullptr;
            }
            return document;
        }
        case TwsPayloadForm::RefusedText:
            m_decryptStatus = TwsDecryptStatus::TextRefused;
            m_lastError = "JSON text refused: " + refusal;
            return nullptr;
        case TwsPayloadForm::NotBlockAligned:
            m_decryptStatus = TwsDecryptStatus::BadSize;
            m_lastError = "File size is not multiple of XTEA block length";
            return nullptr;
        case TwsPayloadForm::Undecodable:
            break;
    }
    m_decryptStatus = TwsDecryptStatus::ParseFailed;
    m_lastError = "Failed to parse JSON from TWS payload";
    return nullptr;
}

TwsToAstParser::ProgramResult TwsToAstParser::parseFile(const std::string& path) {
    m_state.diagnostics.clear();
    Json document = decryptToJson(path);
    // As large as the file: it goes without asking for memory, which may have run out.
    const io::JsonRelease release(document);
    // A file that holds nothing is no container.
    if (document.is_null() || (document.is_object() && document.empty())) {
        emitError(m_state, "Failed to read TWS file: " + m_lastError);
        return ProgramResult::fail(m_state.diagnostics);
    }
    return parseJson(document);
}

TwsToAstParser::ProgramResult TwsToAstParser::parseBytes(std::vector<std::uint8_t> bytes) {
    m_state.diagnostics.clear();
    Json document = readTwsPayload(bytes.data(), bytes.size(), m_key, m_payloadForm);
    const io::JsonRelease release(document);
    if (!document.is_object()) {
        emitError(m_state, "Cannot decode TWS payload: invalid data or incorrect script key");
        return ProgramResult::fail(m_state.diagnostics);
    }
    return parseJson(document);
}

TwsToAstParser::ProgramResult TwsToAstParser::parseJson(const Json& document) {
    m_state.diagnostics.clear();
    try {
        return convert(document);
    } catch (const TwsDocumentError& error) {
        emitError(m_state, std::string("Malformed TWS document: ") + error.what());
    } catch (const nlohmann::json::exception&) {
        // The member readers name every misuse they know; the library's own text means nothing
        // to the document's author.
        emitError(m_state, "Malformed TWS document: a member holds a value of a kind the reader cannot use");
    }
    return ProgramResult::fail(m_state.diagnostics);
}

std::map<std::string, std::string> TwsToAstParser::scriptProgramNames(const Json& original) {
    try {
        Json rewritten;
        if (twsLayoutVersion(original) == 2) {
            rewritten = original;
            rewriteVersion2(rewritten);
        }
        const Json& vars = twsListMember(rewritten.is_null() ? original : rewritten, "vars");
        TwsVarTables tables(m_state);
        tables.buildVarTables(vars);
        tables.assignScriptNames(vars);
        return m_state.scriptNames;
    } catch (const TwsDocumentError&) {
    } catch (const nlohmann::json::exception&) {
    }
    return {};
}

TwsToAstParser::ProgramResult TwsToAstParser::convert(const Json& original) {
    const std::int64_t version = twsLayoutVersion(original);
    // Only the older layout is rewritten, so only it needs a copy of the document.
    Json rewritten;
    if (version == 2) {
        rewritten = original;
        rewriteVersion2(rewritten);
    }
    const Json& document = version == 2 ? rewritten : original;
    m_state.varsJson = twsListMember(document, "vars");
    TwsVarTables tables(m_state);
    tables.buildVarTables(m_state.varsJson);
    tables.indexConstTexts();

    const Json& objects = twsListMember(document, "diagramObjects");
    validateFilterInputs(m_state, objects);
    bool tooLarge = false;
    const std::vector<TwsChainInfo> chains = findChainsWithin(objects, MAX_TOTAL_STEPS, tooLarge);
    if (tooLarge) {
        emitError(m_state, "The diagram's chains reach more than " + std::to_string(MAX_TOTAL_STEPS) +
                               " objects in all; chains sharing objects that often cannot be converted");
        return ProgramResult::fail(m_state.diagnostics);
    }
    if (chains.empty()) {
        emitError(m_state, "No chains found in diagram");
        return ProgramResult::fail(m_state.diagnostics);
    }
    ast::Program program = TwsProgramAssembly(m_state).buildProgram(document, chains);
    if (hasErrors(m_state.diagnostics)) {
        return ProgramResult::fail(m_state.diagnostics);
    }
    return ProgramResult::ok(std::move(program));
}

}  // namespace stvcc::adapters
