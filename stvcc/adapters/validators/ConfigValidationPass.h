// ConfigValidationPass: checks a configuration section and what the rest of the program does with it.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "stvcc/ports/validators/IAstValidator.h"

namespace stvcc::adapters::validators {

// Checks a program's configuration section and what the rest of the program may do with it:
// sound ids, keys and values; no writes to parameters; no chain taking the configurator's own
// commands; scripts limited to the compiler's includes and literal reserved ROM keys.
class ConfigValidationPass : public ports::validators::IAstValidator {
public:
    const char* name() const override { return "ConfigValidationPass"; }
    // The symbol table is not read.
    Diagnostics validate(const ast::Program& program, const schema::Schema& schema,
                         const SymbolTable* symbols) override;

private:
    void checkIdentity(const ast::ConfigDecl& section);
    void checkParam(const ast::ParamDecl& param);
    void checkReservedNames(const ast::ConfigDecl& section);
    void checkTrigger(const ast::Trigger& trigger);
    void checkCatchAll(const ast::Trigger& trigger);
    void checkWrites(const std::vector<ast::Step>& steps);
    void checkLabels(const std::vector<ast::Step>& steps);
    void checkScripts(const ast::ConfigDecl& section);
    void checkGuardedNames(const ast::ScriptDecl& script, const std::string& code);
    void checkRomAccess(const ast::ConfigDecl& section, const ast::ScriptDecl& script, const std::string& code);
    // Ends the catch-all test on a constant's name; the constant's text decides.
    void checkCatchAllConstant(const std::string& constName, const ast::Trigger& trigger);
    void checkCatchAllCommand(std::string command, const ast::Trigger& trigger);
    void reportCatchAll(const std::string& what, const ast::Trigger& trigger);
    void reportReservedName(const std::string& name, const std::optional<Span>& span);
    void reportWrite(const ast::ParamDecl& param, const std::string& what, const std::optional<Span>& span);
    const ast::ParamDecl* namedParam(const ast::Value& value) const;
    void emit(int code, std::string message, const std::optional<Span>& span,
              const std::optional<Span>& related = std::nullopt, std::string_view label = {});

    Diagnostics m_diagnostics;
    const ast::Program* m_program = nullptr;
    const schema::Schema* m_schema = nullptr;
    // Looked up once per catch-all chain, so indexed rather than scanned.
    std::set<std::string, std::less<>> m_globalNames;
    std::map<std::string, const ast::ConstDecl*, std::less<>> m_lastConstByName;
    // The fields that write a global, by block; most steps' blocks have none, so a write is only
    // looked for where one can be.
    std::unordered_map<std::string_view, std::vector<std::string_view>> m_outputFields;
};

}  // namespace stvcc::adapters::validators
