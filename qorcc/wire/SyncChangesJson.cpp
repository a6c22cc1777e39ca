// Writes the change report of stub synchronisation as a JSON object.
#include "qorcc/wire/SyncChangesJson.h"

namespace qorcc::wire {

// Copies the four lists of the change report, entry by entry and in their given order, into JSON
// arrays, then joins them with the hash in one object. The report itself is only read.
nlohmann::json syncChangesToJson(const domain::SyncChanges& changes) {
    using nlohmann::json;
    // Starting from an array matters for an empty list: a default json value is null, so the key
    // would hold null instead of [].
    json creates = json::array();
    for (const domain::SyncCreate& create : changes.creates) {
        creates.push_back({{"atLine", create.atLine}, {"name", create.name}});
    }
    json updates = json::array();
    for (const domain::SyncUpdate& update : changes.updates) {
        updates.push_back({{"atLine", update.atLine},
                           {"fromParams", update.fromParams},
                           {"name", update.name},
                           {"toParams", update.toParams}});
    }
    json skips = json::array();
    for (const domain::SyncSkip& skip : changes.skips) skips.push_back({{"name", skip.name}, {"reason", skip.reason}});
    json warnings = json::array();
    for (const domain::SyncWarning& warning : changes.warnings) {
        warnings.push_back({{"name", warning.name}, {"reason", warning.reason}});
    }
    // Moving hands the finished arrays over without copying their entries.
    return {{"baseMainPHash", changes.baseMainPHash},
            {"creates", std::move(creates)},
            {"skips", std::move(skips)},
            {"updates", std::move(updates)},
            {"warnings", std::move(warnings)}};
}

}  // namespace qorcc::wire
