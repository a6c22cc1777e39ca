// The program text parser: tokens to a program, with diagnostics; its parts are in the TwcParser*.cpp files.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/ast/Program.h"
#include "stvcc/ports/ITwcParser.h"
#include "stvcc/schema/SchemaIndex.h"
#include "stvcc/twc/PageDirectory.h"
#include "stvcc/twc/TokenList.h"

namespace stvcc::twc {

// Reads program text into a program in one pass, lowering loops, break, continue and scope
// regions to labels and gotos. Every problem in the text becomes a diagnostic; nothing throws.
class TwcParser : public ports::ITwcParser {
public:
    // Statements nested deeper than this are refused, so that no input can exhaust the stack.
    static constexpr int MAX_NESTING = 200;

    // `schemaIndex`, when given, is one already built for the schema the text will be parsed against.
    explicit TwcParser(const schema::SchemaIndex* schemaIndex = nullptr) : m_schemaIndex(schemaIndex) {}

    struct Condition {
        ast::Value left = std::int32_t{0};
        std::string op;
        ast::Value right = std::int32_t{0};
    };

    Result<ast::Program, std::vector<Diagnostic>> parse(const std::string& source, const schema::Schema& schema,
                                                        ports::IFileReader* fileReader,
                                                        const std::string& fileName) override;

    // Warnings of the last successful parse.
    const Diagnostics& warnings() const { return m_warnings; }

private:
    // One token of the list being read; past the end of the list, an EOF token without position.
    struct Token {
        TokenKind kind = TokenKind::Eof;
        const TokenList* list = nullptr;
        std::size_t index = 0;

        std::string_view text() const { return list != nullptr ? list->text(index) : std::string_view(); }
        Span span() const { return list != nullptr ? list->span(index) : Span{}; }
    };

    // Token cursor and reporting.
    Token tokenAt(std::size_t index) const {
        if (index >= m_tokens.size()) return Token{};
        return Token{m_tokens.kind(index), &m_tokens, index};
    }
    Token peek() const { return tokenAt(m_pos); }
    Token peekAt(std::size_t n) const { return tokenAt(m_pos + n); }
    TokenKind peekKind() const { return m_pos < m_tokens.size() ? m_tokens.kind(m_pos) : TokenKind::Eof; }
    Token advance() {
        if (m_pos >= m_tokens.size()) return Token{};
        return tokenAt(m_pos++);
    }
    bool check(TokenKind kind) const { return peekKind() == kind; }
    bool match(TokenKind kind);
    std::optional<Token> expect(TokenKind kind, std::string_view context);
    bool atEnd() const;
    bool atBlockEnd() const;  // end, EOF or "}"
    void skipNewlines();
    void addError(std::int32_t code, std::string message, const Span& span);
    void addWarning(std::int32_t code, std::string message, const Span& span);
    // Reports a count the image cannot hold and ends the parse there: the rest of the text is
    // neither read nor reported on.
    void stopAtLimit(Diagnostic diagnostic);
    // Appends a step the statement made, counting it against its chain's action limit.
    void appendStep(std::vector<ast::Step>& steps, ast::Step&& step);
    bool countsAsAction(const std::string& blockName);
    std::size_t currentChainNumber() const;
    static bool isStatementStart(TokenKind kind);
    void synchronize();
    void skipNestedStatement();

    // Header and declarations.
    void prescanDeclaredNames();
    void parseProgram(ast::Program& program);
    void parseTopLevelDecl(ast::Program& program);
    void parseNameAnnotation(ast::Program& program);
    void parseVarDecl(ast::Program& program, ast::VarType type);
    void parseConstDecl(ast::Program& program);
    void parseInlineScriptDecl(ast::Program& program);
    void parseImportDecl(ast::Program& program);
    // Each takes a NUMBER token; its span is made only for a diagnostic.
    std::int32_t parseIntegerText(const Token& number, bool negative);
    float parseFloatText(const Token& number);
    std::string extractStem(const std::string& path) const;

    // Operands and conditions.
    ast::Value parseOperand(const schema::ParamDef* param);
    Condition parseCondition(bool loopCondition);
    static bool isCompareOp(TokenKind kind);
    static std::string tokenToCompareOp(TokenKind kind);
    std::int32_t parseDurationText(const Token& duration);
    static std::string extractEnumMember(std::string_view text);
    ast::Value parseNumberValue(const Token& number, bool negative);
    ast::Value parseLiteral();

    // Pages, chains, triggers and annotations.
    void parsePage(ast::Program& program);
    void parseChain(ast::Program& program, const std::string& pageName, std::optional<ast::UiMetadata> ui);
    void parseTrigger(ast::Chain& chain);
    std::optional<ast::UiMetadata> parseUiAnnotation();
    void parseStatements(std::vector<ast::Step>& steps, std::optional<ast::UiMetadata>* ui);
    void prescanChainLabels();
    bool labelUsed(std::string_view label) const {
        return std::binary_search(m_usedLabels.begin(), m_usedLabels.end(), label);
    }

    // Configuration section.
    void parseConfigDecl(ast::Program& program);
    void parseConfigParam(ast::ConfigDecl& config);
    void parseConfigTombstone(ast::ConfigDecl& config);
    void parseConfigReserve(ast::ConfigDecl& config);
    void parseConfigAttributes(ast::ParamDecl& param, bool tombstone);
    bool parseConfigEnumValues(ast::ParamDecl& param);
    std::optional<ast::Value> parseConfigNumber(ast::ParamType type, const std::string& context);
    std::optional<std::string> parseConfigString(const std::string& context);
    std::optional<std::uint64_t> parseConfigDecimal(const std::function<bool(std::uint64_t)>& inRange,
                                                    std::int32_t code, const std::string& context);
    void skipConfigRow();
    void skipConfigValue();

    // Statements.
    void parseStatement(std::vector<ast::Step>& steps, std::optional<ast::UiMetadata>* ui);
    void parseStatementAt(std::vector<ast::Step>& steps, std::optional<ast::UiMetadata>* ui);
    void parseAnnotatedStatement(std::vector<ast::Step>& steps, std::optional<ast::UiMetadata>* ui);
    void parseIdentStatement(std::vector<ast::Step>& steps);
    void parseLabel(std::vector<ast::Step>& steps);
    void parseSimpleAssign(std::vector<ast::Step>& steps);
    void parseCompoundAssign(std::vector<ast::Step>& steps);
    void parseBlockCallBody(const std::string& block, const schema::BlockDef& def, std::vector<ast::Step>& steps);
    void parseGenericCall(std::vector<ast::Step>& steps);
    void parseGoto(std::vector<ast::Step>& steps);
    void parseFinish(std::vector<ast::Step>& steps);
    void parseIf(std::vector<ast::Step>& steps);
    void parseWaitUntil(std::vector<ast::Step>& steps);
    void parseBranches(ast::Step& step, bool collapse);
    // Reads a block body into the list kept for the current depth and moves it into a list of its
    // exact size plus `spare` places.
    std::vector<ast::Step> parseBodyExact(std::size_t spare);
    // An "if" or "wait_until" step testing the condition.
    ast::Step conditionStep(const char* block, Condition condition);
    void parseBlockBody(std::vector<ast::Step>& steps, std::optional<ast::UiMetadata>* ui);
    static bool isBinaryMathOp(TokenKind kind);
    static bool isCompoundAssignOp(TokenKind kind);
    static std::string tokenToMathOp(TokenKind kind);
    static std::string compoundAssignToMathOp(TokenKind kind);

    // Loops, break, continue and scope regions.
    void parseWhile(std::vector<ast::Step>& steps);
    void parseDoWhile(std::vector<ast::Step>& steps);
    void parseBreak(std::vector<ast::Step>& steps);
    void parseContinue(std::vector<ast::Step>& steps);
    void parseLoopJump(std::vector<ast::Step>& steps, bool isBreak);
    void parseScope(std::vector<ast::Step>& steps);
    std::string resolveLoopLabel();

    Diagnostics m_warnings;
    TokenList m_tokens;
    std::size_t m_pos = 0;
    const schema::Schema* m_schema = nullptr;
    // Every statement looks its block up.
    schema::SchemaIndexInUse m_schemaIndex;
    // Names an operand reads as a reference to the schema's constants, and of which kind.
    std::unordered_map<std::string_view, ast::RefKind> m_schemaRefs;
    ports::IFileReader* m_fileReader = nullptr;
    Diagnostics m_diagnostics;
    std::int32_t m_loopLabelCounter = 0;

    // Per-chain state.
    std::vector<std::string> m_loopStack;
    std::vector<std::string> m_regionStack;
    // Names the chain's text uses as labels (and a few it may not), sorted once per chain; views of the source.
    std::vector<std::string_view> m_usedLabels;
    std::optional<std::string> m_pendingLabel;
    std::vector<ast::Step> m_chainSteps;
    // A call's arguments are bound here, then moved into a map of their exact count.
    ast::ParamMap m_callParams;
    // Every step's map shares the program's parameter names.
    ast::ParamNames m_paramNames;
    const ast::ParamName& paramName(std::string_view text) { return m_paramNames(text); }
    // countsAsAction's last answers (they depend on the schema only).
    struct ActionAnswer {
        std::string blockName;
        bool counts = false;
        bool filled = false;
    };
    std::array<ActionAnswer, 16> m_actionAnswers;
    // The values a call gives its variadic field, kept from call to call.
    std::vector<ast::Value> m_variadicValues;
    // Branch and loop bodies are read into these, one list per nesting depth (sized once, so that a list
    // being filled never moves).
    std::vector<std::vector<ast::Step>> m_bodyScratch;

    PageDirectory m_pages;

    std::set<std::string> m_declaredVars;
    std::set<std::string> m_declaredConsts;

    int m_depth = 0;

    // Counts the image limits apply to, and whether one has stopped the parse.
    ast::Program* m_program = nullptr;
    std::size_t m_chainCount = 0;
    std::size_t m_chainPage = 0;
    std::size_t m_chainActions = 0;
    bool m_stopped = false;
    // The first token of the statement being read (none outside a statement).
    std::size_t m_statementToken = SIZE_MAX;
};

}  // namespace stvcc::twc
