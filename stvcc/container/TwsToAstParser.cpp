// A configurator container read from its file or bytes and turned into a program.
#include "stvcc/container/TwsToAstParser.h"

#include <algorithm>

#include "stvcc/VariableNameOrder.h"
#include "stvcc/ast/UniqueChainName.h"
#include "stvcc/container/QbjsReader.h"
#include "stvcc/container/TwsDocument.h"
#include "stvcc/container/TwsPayload.h"
#include "stvcc/container/TwsValues.h"
#include "stvcc/io/BoundedJson.h"
#include "stvcc/io/RegularFile.h"

namespace stvcc::adapters {

namespace {

constexpr std::int32_t READER_ERROR_CODE = 10;

ScriptKey builtInKey() {
    // No options and no environment: resolution ends at the built-in key.
    auto resolved = resolveScriptKey(ScriptKeyOptions{}, [](const std::string&) { return std::optional<std::string>(); });
    return resolved.isOk() ? resolved.value().key : ScriptKey();
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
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

// A list member of the document, or an empty list when it is missing.
const nlohmann::json& listMember(const nlohmann::json& document, const char* key) {
    static const nlohmann::json none = nlohmann::json::array();
    return document.contains(key) ? document[key] : none;
}

const std::map<std::string, int>& filterInputCounts() {
    static const std::map<std::string, int> counts = {
        {"MovingAverageFilter", 1}, {"HighPassFilter", 1}, {"TarFilter", 1},       {"DeltaFilter", 1},
        {"SamplingPeriodFilter", 1}, {"SaveParameter", 1}, {"MathFilter", 2},     {"IntegrationFilter", 2},
        {"CounterFilter", 2},       {"FuelTarFilter", 2},
    };
    return counts;
}

}  // namespace

TwsToAstParser::TwsToAstParser(const schema::Schema* schema, const std::uint8_t* key) : m_schema(schema) {
    if (key == nullptr) {
        m_ownKey = builtInKey();
        m_key = m_ownKey.data();
    } else {
        m_key = key;
    }
    if (m_schema != nullptr) {
        for (const auto& [name, localConst] : m_schema->localConsts) {
            m_localConstNamesById[localConst.id] = name;
        }
    }
}

bool TwsToAstParser::isMandatoryConst(const std::string& name) const {
    return schema::isMandatoryConst(m_schema, name);
}

const std::vector<std::string>& TwsToAstParser::getMandatoryConsts() const {
    return schema::mandatoryConsts(m_schema);
}

void TwsToAstParser::emitError(const std::string& message) {
    m_diagnostics.emplace_back(Severity::Error, READER_ERROR_CODE, message, DiagnosticCategory::Syntax);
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
    m_diagnostics.clear();
    Json document = decryptToJson(path);
    // As large as the file: it goes without asking for memory, which may have run out.
    const io::JsonRelease release(document);
    // A file that holds nothing is no container.
    if (document.is_null() || (document.is_object() && document.empty())) {
        emitError("Failed to read TWS file: " + m_lastError);
        return ProgramResult::fail(m_diagnostics);
    }
    return parseJson(document);
}

TwsToAstParser::ProgramResult TwsToAstParser::parseBytes(std::vector<std::uint8_t> bytes) {
    m_diagnostics.clear();
    Json document = readTwsPayload(bytes.data(), bytes.size(), m_key, m_payloadForm);
    const io::JsonRelease release(document);
    if (!document.is_object()) {
        emitError("Cannot decode TWS payload: invalid data or incorrect script key");
        return ProgramResult::fail(m_diagnostics);
    }
    return parseJson(document);
}

TwsToAstParser::ProgramResult TwsToAstParser::parseJson(const Json& document) {
    m_diagnostics.clear();
    try {
        return convert(document);
    } catch (const TwsDocumentError& error) {
        emitError(std::string("Malformed TWS document: ") + error.what());
    } catch (const nlohmann::json::exception&) {
        // The member readers name every misuse they know; the library's own text means nothing
        // to the document's author.
        emitError("Malformed TWS document: a member holds a value of a kind the reader cannot use");
    }
    return ProgramResult::fail(m_diagnostics);
}

std::map<std::string, std::string> TwsToAstParser::scriptProgramNames(const Json& original) {
    try {
        Json rewritten;
        if (twsLayoutVersion(original) == 2) {
            rewritten = original;
            rewriteVersion2(rewritten);
        }
        const Json& vars = listMember(rewritten.is_null() ? original : rewritten, "vars");
        buildVarTables(vars);
        assignScriptNames(vars);
        return m_scriptNames;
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
    // Kept whole: the constant texts are looked up while steps are built.
    m_varsJson = listMember(document, "vars");
    buildVarTables(m_varsJson);
    m_constEntryByName.clear();
    for (std::size_t i = 0; i < twsListSize(m_varsJson); ++i) {
        const Json& entry = twsListEntry(m_varsJson, i, "vars");
        if (toLower(twsTextMember(entry, "category")) == "const") {
            m_constEntryByName.emplace(twsTextMember(entry, "name"), i);
        }
    }

    const Json& objects = listMember(document, "diagramObjects");
    validateFilterInputs(objects);
    bool tooLarge = false;
    const std::vector<ChainInfo> chains = findChainsWithin(objects, MAX_TOTAL_STEPS, tooLarge);
    if (tooLarge) {
        emitError("The diagram's chains reach more than " + std::to_string(MAX_TOTAL_STEPS) +
                  " objects in all; chains sharing objects that often cannot be converted");
        return ProgramResult::fail(m_diagnostics);
    }
    if (chains.empty()) {
        emitError("No chains found in diagram");
        return ProgramResult::fail(m_diagnostics);
    }
    ast::Program program = buildProgram(document, chains);
    if (hasErrors(m_diagnostics)) {
        return ProgramResult::fail(m_diagnostics);
    }
    return ProgramResult::ok(std::move(program));
}

void TwsToAstParser::validateFilterInputs(const Json& objects) {
    std::set<std::int64_t> driven;
    const std::size_t count = twsListSize(objects);
    for (std::size_t i = 0; i < count; ++i) {
        const Json& object = twsListEntry(objects, i, "diagramObjects");
        twsReadEntry("diagramObjects", i, [&] {
            for (const char* key : {"outputLineIndex", "outputLineIndexFalse"}) {
                const std::int32_t line = twsIntMember(object, key, -1);
                if (line >= 0) {
                    driven.insert(line);
                }
            }
        });
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Json& object = twsListEntry(objects, i, "diagramObjects");
        std::string action;
        twsReadEntry("diagramObjects", i, [&] { action = twsTextMember(object, "actionName"); });
        const auto found = filterInputCounts().find(action);
        if (found == filterInputCounts().end()) {
            continue;
        }
        const std::string label = action + " (diagram object " + std::to_string(i) + ")";
        const Json lines = object.contains("inputLinesArray") ? object["inputLinesArray"] : Json::array();
        const std::size_t size = twsListSize(lines);
        if (size != static_cast<std::size_t>(found->second)) {
            emitError(label + " needs " + std::to_string(found->second) + " input line(s), has " + std::to_string(size));
        }
        const auto check = [&](const Json& element) {
            const std::int64_t line =
                element.is_number_integer() ? static_cast<std::int32_t>(element.get<std::int64_t>()) : -1;
            if (driven.count(line) == 0) {
                emitError(label + ": input line " + element.dump() + " comes from no command");
            }
        };
        if (lines.is_array() || lines.is_object()) {
            for (const Json& element : lines) {
                check(element);
            }
        } else if (!lines.is_null()) {
            check(lines);
        }
    }
}

void TwsToAstParser::buildVarTables(const Json& vars) {
    m_autoLiteralGlobals.clear();
    m_selfNamedStringConsts.clear();
    m_keptConsts.clear();
    m_varNamesById.clear();
    m_constNamesByPosition.clear();
    m_constPositionByName.clear();
    m_globalNamesInContainer.clear();
    m_constEntries.clear();
    m_globalEntries.clear();

    std::set<std::string> taken;
    const std::size_t count = twsListSize(vars);
    for (std::size_t i = 0; i < count; ++i) {
        const Json& entry = twsListEntry(vars, i, "vars");
        twsReadEntry("vars", i, [&] {
            const std::string name = twsTextMember(entry, "name");
            const std::string category = twsTextMember(entry, "category");
            const std::string type = twsTextMember(entry, "type");
            taken.insert(name);
            if (category == "const") {
                m_constEntries.push_back(entry);
                if (type == "string" && !isMandatoryConst(name) && twsTextMember(entry, "value") == name) {
                    m_selfNamedStringConsts.insert(name);
                }
            } else if (category == "global") {
                m_globalEntries.push_back(entry);
                if (isAutoLiteral(name, entry)) {
                    m_autoLiteralGlobals.insert(name);
                }
            }
        });
    }
    for (const std::string& mandatory : getMandatoryConsts()) {
        const bool present = std::any_of(m_constEntries.begin(), m_constEntries.end(), [&](const Json& entry) {
            return twsTextMember(entry, "name") == mandatory;
        });
        if (!present) {
            m_constEntries.push_back(Json{{"name", mandatory}, {"value", ""}, {"type", "string"}, {"category", "const"}});
        }
    }
    const auto byName = [](const Json& a, const Json& b) {
        return variableNameLess(twsTextMember(a, "name"), twsTextMember(b, "name"));
    };
    std::stable_sort(m_constEntries.begin(), m_constEntries.end(), byName);
    std::stable_sort(m_globalEntries.begin(), m_globalEntries.end(), byName);

    for (std::size_t p = 0; p + 1 < m_constEntries.size(); ++p) {
        const std::string a = twsTextMember(m_constEntries[p], "name");
        const std::string b = twsTextMember(m_constEntries[p + 1], "name");
        if (!variableNameLess(a, b) && !variableNameLess(b, a)) {
            for (const std::string& name : {a, b}) {
                if (m_selfNamedStringConsts.count(name) != 0) {
                    m_keptConsts.insert(name);
                }
            }
        }
    }
    std::int32_t constNumber = 0;
    for (std::size_t p = 0; p < m_constEntries.size(); ++p) {
        const auto position = static_cast<std::int32_t>(p);
        const std::string name = twsTextMember(m_constEntries[p], "name");
        m_varNamesById[{"const", position}] = name;
        m_constPositionByName[name] = position;
        if (isMandatoryConst(name)) {
            m_constNamesByPosition[position] = name;
        } else if (twsTextMember(m_constEntries[p], "type") != "script") {
            m_constNamesByPosition[position] = "const_" + std::to_string(++constNumber);
        }
    }
    for (std::size_t p = 0; p < m_globalEntries.size(); ++p) {
        const auto position = static_cast<std::int32_t>(p);
        const std::string name = twsTextMember(m_globalEntries[p], "name");
        m_varNamesById[{"global", position}] = name;
        m_globalNamesInContainer.insert(name);
    }

    for (const auto& [position, name] : m_constNamesByPosition) {
        taken.insert(name);
    }
    for (const std::string& mandatory : getMandatoryConsts()) {
        taken.insert(mandatory);
    }
    m_globalNames.clear();
    for (const Json& entry : m_globalEntries) {
        const std::string name = twsTextMember(entry, "name");
        if (name.empty()) {
            continue;
        }
        const bool numericStart = std::string("0123456789+-.").find(name.front()) != std::string::npos;
        if (!numericStart && !isBlank(name.front()) && !isBlank(name.back())) {
            continue;
        }
        std::string base = "_";
        for (const char c : name) {
            base += isAsciiAlnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        std::string candidate = base;
        for (int n = 2; taken.count(candidate) != 0; ++n) {
            candidate = base + "_" + std::to_string(n);
        }
        taken.insert(candidate);
        m_globalNames[name] = candidate;
    }
    assignScriptNames(vars);
}

ast::Page TwsToAstParser::buildMainPage(const std::vector<ChainInfo>& chains, const Json& objects) {
    ast::Page page;
    page.name = "Main";
    ast::ChainNamer names;
    for (const ChainInfo& info : chains) {
        ast::Chain chain = buildChain(info, objects);
        chain.name = names.take(chain.name);
        page.chains.push_back(std::move(chain));
    }
    return page;
}

ast::Program TwsToAstParser::buildProgram(const Json& document, const std::vector<ChainInfo>& chains) {
    ast::Program program;
    program.name = twsTextMember(document, "diagramName");
    program.version = 2;
    program.scripts = buildScripts(listMember(document, "vars"));

    const Json& objects = listMember(document, "diagramObjects");
    const std::size_t beforePage = m_diagnostics.size();
    ast::Page page = buildMainPage(chains, objects);
    const std::set<std::string> written = writtenAutoLiterals(page);
    if (!written.empty()) {
        for (const std::string& name : written) {
            m_autoLiteralGlobals.erase(name);
            m_declaredNames.insert(twcGlobalName(name));
        }
        m_diagnostics.resize(beforePage);
        page = buildMainPage(chains, objects);
    }
    program.vars = buildVars();
    program.pages.push_back(std::move(page));
    keepDeclaredNamesAsConstRefs(program);
    program.consts = buildConsts();
    return program;
}

}  // namespace stvcc::adapters
