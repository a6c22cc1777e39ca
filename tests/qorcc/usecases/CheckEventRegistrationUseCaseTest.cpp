// Handlers declared with the keyword the project asks for.
#include <gtest/gtest.h>

#include "qorcc/usecases/CheckEventRegistrationUseCase.h"
#include "qorcc/wire/DiagnosticJson.h"

namespace {

using namespace qorcc;
using domain::HandlerKeyword;

// Checks which handlers are reported for a keyword that does not fit the project. The functions
// made here go into a script's symbols, a project is given endpoints and subscriptions, and the
// use case compares the two. An event has to be named by an endpoint; being subscribed is not
// enough. A public function must not be the target of a subscription, even when an endpoint has
// its name too. The table covers which findings appear, and a second test fixes their full
// wording.
domain::PublicFunction function(std::string name, HandlerKeyword keyword, std::uint32_t line = 1) {
    domain::PublicFunction f;
    f.name = std::move(name);
    f.keyword = keyword;
    f.line = line;
    return f;
}

// "<code> <name>" per diagnostic.
std::string findings(const std::vector<domain::Diagnostic>& diagnostics) {
    std::string text;
    for (const auto& d : diagnostics) text += d.code + (d.line ? "@" + std::to_string(*d.line) : "") + " ";
    return text;
}

TEST(CheckEventRegistration, Rules) {
    const auto E = HandlerKeyword::Event;
    const auto P = HandlerKeyword::Public;
    const struct {
        const char* label;
        std::vector<std::string> endpoints;
        std::vector<std::string> subscribed;
        std::vector<domain::PublicFunction> functions;
        std::string expected;
    } rows[] = {
        {"event named like an endpoint", {"onData"}, {"onData"}, {function("onData", E)}, ""},
        {"event subscribed but no endpoint", {}, {"onIgn"}, {function("onIgn", E, 4)}, "EVENT_NOT_REGISTERED@4 "},
        {"public called by a subscription", {"onIgn"}, {"onIgn"}, {function("onIgn", P, 7)}, "PUBLIC_SHOULD_BE_EVENT@7 "},
        {"public nobody subscribes to", {"onData"}, {}, {function("onData", P)}, ""},
        {"empty subscription function marks nothing", {}, {""}, {function("", P)}, ""},
        {"empty endpoint name registers the empty event", {""}, {}, {function("", E)}, ""},
        {"two unregistered events", {}, {}, {function("x", E, 2), function("x", E, 9)},
         "EVENT_NOT_REGISTERED@2 EVENT_NOT_REGISTERED@9 "},
        {"names compare by case", {"OnData"}, {}, {function("ondata", E)}, "EVENT_NOT_REGISTERED@1 "},
        {"nothing declared", {}, {}, {function("a", E), function("b", P), function("c", E)},
         "EVENT_NOT_REGISTERED@1 EVENT_NOT_REGISTERED@1 "},
    };
    for (const auto& row : rows) {
        domain::Project project;
        // Only the names matter for this check, so the endpoints get empty signatures and the
        // subscriptions below share one path.
        for (const auto& name : row.endpoints) project.endpoints.push_back({name, {}});
        for (const auto& name : row.subscribed) project.subscriptions.push_back({"some/path", name});
        domain::ScriptSymbols symbols;
        symbols.publicFunctions = row.functions;
        // Expected findings are listed in the order of the functions, without merging duplicates.
        EXPECT_EQ(findings(usecases::CheckEventRegistrationUseCase().check(project, symbols)), row.expected) << row.label;
    }
}

TEST(CheckEventRegistration, Messages) {
    domain::Project project;
    project.subscriptions.push_back({"io/ign", "onIgn"});
    domain::ScriptSymbols symbols;
    symbols.publicFunctions = {function("onIgn", HandlerKeyword::Public, 3), function("stray", HandlerKeyword::Event, 8)};
    const auto diagnostics = usecases::CheckEventRegistrationUseCase().check(project, symbols);
    // Stops here on a wrong count, since both elements are indexed below.
    ASSERT_EQ(diagnostics.size(), 2u);
    EXPECT_EQ(wire::diagnosticToJson(diagnostics[0]),
              nlohmann::json::parse(R"({"code": "PUBLIC_SHOULD_BE_EVENT", "line": 3, "severity": "error", "source": "pawn",
                  "sourceDetail": "main.p", "message": "function 'onIgn' is wired to a platform subscription (tw_project.json#subscriptions[]) \u2014 declare it as `event onIgn(...)`, not `public`"})"));
    EXPECT_EQ(wire::diagnosticToJson(diagnostics[1]),
              nlohmann::json::parse(R"({"code": "EVENT_NOT_REGISTERED", "line": 8, "severity": "error", "source": "pawn",
                  "sourceDetail": "main.p", "message": "event 'stray' is not registered in tw_project.json#api.endpoints[]"})"));
}

}  // namespace
