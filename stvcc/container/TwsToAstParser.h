// The container reader: a configurator container's file or bytes turned into a program.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "stvcc/Diagnostic.h"
#include "stvcc/Result.h"
#include "stvcc/ast/Program.h"
#include "stvcc/container/ScriptKey.h"
#include "stvcc/container/TwsPayloadForm.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::adapters {

class SlotReader;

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
// finds and fails when any is an error.
class TwsToAstParser {
public:
    using Json = nlohmann::json;
    using ProgramResult = Result<ast::Program, Diagnostics>;
    // The value a number-named global stands for: integer, float, or its text when too wide.
    using AutoLiteral = std::variant<std::int32_t, float, std::string>;

    struct ChainInfo {
        std::int32_t headIndex = -1;
        std::string triggerName;
        std::vector<std::int32_t> objectIndices;  // walk order; the head first
    };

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
    const Diagnostics& diagnostics() const { return m_diagnostics; }

    bool isMandatoryConst(const std::string& name) const;
    const std::vector<std::string>& getMandatoryConsts() const;
    void emitError(const std::string& message);
    void validateFilterInputs(const Json& objects);

    // The program name of every script by its container name, as a conversion of the document
    // names it; empty for a document whose variables do not read.
    std::map<std::string, std::string> scriptProgramNames(const Json& document);

    // Declarations.
    void buildVarTables(const Json& vars);
    void assignScriptNames(const Json& vars);
    std::vector<ast::ScriptDecl> buildScripts(const Json& vars);
    std::vector<ast::VarDecl> buildVars() const;
    std::vector<ast::ConstDecl> buildConsts() const;
    std::string getVarName(const std::string& category, std::int32_t number) const;
    std::string twcGlobalName(const std::string& containerName) const;
    bool sharesRawName(const std::string& name) const;
    std::int32_t localConstIdFromContainer(std::int32_t row) const;

    // Chains and steps.
    std::vector<ChainInfo> findChains(const Json& objects) const;
    ast::Chain buildChain(const ChainInfo& chain, const Json& objects);
    std::string triggerNameToEvent(const std::string& triggerName) const;
    ast::Step buildStep(const Json& object);
    void fillCatalogStep(ast::Step& step, const std::string& actionName, const SlotReader& slots);

    // Program assembly.
    ast::Program buildProgram(const Json& document, const std::vector<ChainInfo>& chains);
    ast::Page buildMainPage(const std::vector<ChainInfo>& chains, const Json& objects);

    // Auto literals and constant references.
    bool isAutoLiteral(const std::string& name, const Json& entry) const;
    static AutoLiteral autoLiteralValue(const std::string& text);
    std::set<std::string> writtenAutoLiterals(const ast::Page& page) const;
    void keepDeclaredNamesAsConstRefs(ast::Program& program);

    // Value references.
    ast::Ref createVarRefAsRef(const std::string& category, std::int32_t number);
    ast::Value createVarRef(const std::string& category, std::int32_t number);

    // Name look-ups. The operator look-ups give nothing for an id no table knows.
    std::string actionNameToBlockId(const std::string& actionName) const;
    std::optional<std::string> getCompareOp(std::int32_t id) const;
    std::optional<std::string> getMathOp(std::int32_t id) const;
    std::optional<std::string> enumNameById(const std::string& enumName, std::int32_t id) const;
    std::string lookupConstStringValue(const std::string& name) const;

    // Filled by buildVarTables; readable for tests.
    const std::set<std::string>& keptConsts() const { return m_keptConsts; }

private:
    // Object indices by the input line numbers they list, each list ascending.
    using LineIndex = std::map<std::int64_t, std::vector<std::int32_t>>;

    ProgramResult convert(const Json& document);
    static LineIndex indexInputLines(const Json& objects);
    // Chains that share their objects multiply them; past this many steps in all a crafted
    // diagram would only exhaust memory.
    static constexpr std::size_t MAX_TOTAL_STEPS = 1000000;
    std::vector<ChainInfo> findChainsWithin(const Json& objects, std::size_t maxObjects, bool& exceeded) const;
    void walkChainObjects(ChainInfo& chain, const Json& objects, const LineIndex& lines, std::size_t budget) const;
    void setTriggerParams(ast::Chain& chain, const Json& head);
    const schema::Schema* resultSchema();

    const schema::Schema* m_schema;
    ScriptKey m_ownKey;
    const std::uint8_t* m_key;
    TwsDecryptStatus m_decryptStatus = TwsDecryptStatus::Ok;
    TwsPayloadForm m_payloadForm = TwsPayloadForm::Undecodable;
    std::string m_lastError;
    Diagnostics m_diagnostics;
    Json m_varsJson = Json::array();
    std::set<std::string> m_autoLiteralGlobals;
    std::set<std::string> m_selfNamedStringConsts;
    std::set<std::string> m_keptConsts;
    std::map<std::string, std::string> m_scriptNames;
    // Every step's map shares the program's parameter names.
    ast::ParamNames m_paramNames;
    const ast::ParamName& paramName(std::string_view text) { return m_paramNames(text); }
    std::map<std::string, std::string> m_globalNames;
    std::set<std::string> m_declaredNames;
    std::map<std::pair<std::string, std::int32_t>, std::string> m_varNamesById;
    std::map<std::int32_t, std::string> m_constNamesByPosition;
    std::map<std::string, std::int32_t> m_constPositionByName;
    std::set<std::string> m_globalNamesInContainer;
    std::map<std::int32_t, std::string> m_localConstNamesById;
    // Container entries in position order, with the missing mandatory constants made up.
    std::vector<Json> m_constEntries;
    std::vector<Json> m_globalEntries;
    // The first "const" entry of each name in "vars", for the constant texts.
    std::map<std::string, std::size_t> m_constEntryByName;
};

}  // namespace stvcc::adapters
