// Collects the function names a project's subscriptions name.
#include "qorcc/domain/SubscribedFunctions.h"

namespace qorcc::domain {

std::unordered_set<std::string> subscribedFunctions(const Project& project) {
    std::unordered_set<std::string> functions;
    functions.reserve(project.subscriptions.size());
    for (const Subscription& subscription : project.subscriptions) {
        if (!subscription.function.empty()) functions.insert(subscription.function);
    }
    return functions;
}

}  // namespace qorcc::domain
