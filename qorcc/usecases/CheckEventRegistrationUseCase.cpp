// Checks that main.p declares each handler with the keyword its endpoint or subscription asks for.
#include "qorcc/usecases/CheckEventRegistrationUseCase.h"

#include <string>
#include <unordered_set>

#include "qorcc/domain/SubscribedFunctions.h"

namespace qorcc::usecases {

namespace {

using domain::Diagnostic;

// Fills in the place of the finding, so a caller can point at the handler's line in main.p.
Diagnostic violation(std::string code, std::string message, std::uint32_t line) {
    Diagnostic diagnostic = domain::pawnDiagnostic(domain::Severity::Error, std::move(code), std::move(message));
    diagnostic.sourceDetail = "main.p";
    diagnostic.line = static_cast<std::int32_t>(line);
    return diagnostic;
}

}  // namespace

std::vector<Diagnostic> CheckEventRegistrationUseCase::check(const domain::Project& project,
                                                             const domain::ScriptSymbols& symbols) const {
    // Names are gathered into sets first, so each handler costs one lookup, and an endpoint name
    // listed twice counts once.
    std::unordered_set<std::string> registered;
    registered.reserve(project.endpoints.size());
    for (const domain::Endpoint& endpoint : project.endpoints) registered.insert(endpoint.name);
    const std::unordered_set<std::string> subscribed = domain::subscribedFunctions(project);

    std::vector<Diagnostic> diagnostics;
    for (const domain::PublicFunction& function : symbols.publicFunctions) {
        // A handler has one keyword and so yields at most one finding. A `public` is tested only
        // against the subscriptions: one that no subscription names passes, whether or not it is
        // an endpoint.
        if (function.keyword == domain::HandlerKeyword::Public && subscribed.contains(function.name)) {
            diagnostics.push_back(violation(
                "PUBLIC_SHOULD_BE_EVENT",
                "function '" + function.name +
                    "' is wired to a platform subscription (tw_project.json#subscriptions[]) \u2014 declare it as `event " +
                    function.name + "(...)`, not `public`",
                function.line));
        } else if (function.keyword == domain::HandlerKeyword::Event && !registered.contains(function.name)) {
            // An `event` is tested only against the endpoint names, so being named by a
            // subscription doesn't count as registration. With endpoints {"onA"}, `event onA`
            // passes and `event onB` is reported. Findings keep the order of the symbols.
            diagnostics.push_back(violation(
                "EVENT_NOT_REGISTERED",
                "event '" + function.name + "' is not registered in tw_project.json#api.endpoints[]", function.line));
        }
    }
    return diagnostics;
}

}  // namespace qorcc::usecases
