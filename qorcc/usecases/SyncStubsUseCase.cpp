// Synchronises the handlers of main.p with the project's endpoints: new stubs, rewritten lists, skips.
#include "qorcc/usecases/SyncStubsUseCase.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "qorcc/domain/HandlesCheatSheet.h"
#include "qorcc/domain/LineEnding.h"
#include "qorcc/domain/PawnIdentifierRules.h"
#include "qorcc/domain/StartSubscription.h"
#include "qorcc/domain/StubRendering.h"
#include "qorcc/domain/SubscribedFunctions.h"
#include "qorcc/domain/TextSplicing.h"

namespace qorcc::usecases {

namespace {

using domain::PublicFunction;
using domain::SignatureArg;

constexpr std::uint32_t kArchiveTimerPeriodMs = 10000;

// A parameter list to rewrite: the bytes between the handler's parentheses and the declared list.
struct Splice {
    std::uint32_t byteStart = 0;
    std::uint32_t byteEnd = 0;
    std::string text;
    domain::SyncUpdate update;
};

// Why a signature cannot be written as Pawn parameters, if it cannot.
std::optional<std::string> signatureProblem(const std::vector<SignatureArg>& signature) {
    if (domain::isEmptySignature(signature)) return std::nullopt;
    std::unordered_set<std::string> seen;
    seen.reserve(signature.size());
    for (const SignatureArg& arg : signature) {
        if (!arg.name || arg.name->empty()) return "anonymous params; name them in JSON";
        if (!domain::isValidPawnParamName(*arg.name)) return "invalid PAWN identifier: " + *arg.name;
        if (!seen.insert(*arg.name).second) return "duplicate param name within signature: " + *arg.name;
    }
    return std::nullopt;
}

bool handlerMatches(const std::vector<SignatureArg>& signature, const PublicFunction& handler) {
    if (domain::isEmptySignature(signature)) return handler.params.empty();
    if (signature.size() != handler.params.size()) return false;
    for (std::size_t i = 0; i < signature.size(); ++i) {
        if (!signature[i].name || *signature[i].name != handler.params[i].name) return false;
        if (domain::paramTypeOf(signature[i].type) != handler.params[i].type) return false;
    }
    return true;
}

std::string renderScannedParams(const std::vector<domain::ScannedParam>& params) {
    std::string list = "(";
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i > 0) list += ", ";
        list += domain::renderTypedParam(params[i].name, params[i].type);
    }
    return list + ")";
}

// The first of each name, as a search from the front would find it.
template <typename Record>
std::unordered_map<std::string_view, const Record*> firstByName(const std::vector<Record>& records) {
    std::unordered_map<std::string_view, const Record*> first;
    first.reserve(records.size());
    for (const Record& record : records) first.try_emplace(record.name, &record);
    return first;
}

std::vector<domain::StubFieldInfo> stubFields(const std::vector<domain::ConfigField>& fields) {
    std::vector<domain::StubFieldInfo> infos;
    infos.reserve(fields.size());
    for (const domain::ConfigField& field : fields) infos.push_back({field.name, field.type == domain::FieldType::STRING});
    return infos;
}

domain::Diagnostic unknownEndpoint(const std::string& name) {
    return domain::projectDiagnostic(domain::Severity::Error, "SYNC_STUBS_UNKNOWN_ENDPOINT",
                                     "--only references unknown endpoint: " + name);
}

// Why a rewrite was left out; empty when it was made.
using SpliceOutcome = std::string;

// Decides the splices as if made from the end of the text backwards, so earlier offsets stay
// valid. A splice that does not fit the text, or that overlaps one already made, would cut into
// other text: it is left out. The same rewrite twice (endpoints sharing a name) is made once. The
// outcomes follow the order of `splices`. The text is then built front to back, each splice made
// on the stretch of text up to its list's end, so every byte is copied a bounded number of times.
std::string applySplices(std::string_view text, const std::vector<Splice>& splices, std::vector<SpliceOutcome>& outcomes) {
    std::vector<std::size_t> order(splices.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return splices[a].byteStart > splices[b].byteStart; });
    outcomes.assign(splices.size(), SpliceOutcome());
    std::vector<const Splice*> made;  // from the end of the text backwards
    std::size_t size = text.size();   // with the splices made so far
    const Splice* lastMade = nullptr;
    for (const std::size_t index : order) {
        const Splice& splice = splices[index];
        if (lastMade != nullptr && lastMade->byteStart == splice.byteStart && lastMade->byteEnd == splice.byteEnd &&
            lastMade->text == splice.text) {
            continue;
        }
        if (splice.byteStart > splice.byteEnd || splice.byteEnd > size) {
            outcomes[index] = "parameter list span outside main.p; handler left unchanged";
        } else if (lastMade != nullptr && (splice.byteEnd > lastMade->byteStart || splice.byteStart == lastMade->byteStart)) {
            outcomes[index] = "parameter list shared with another handler; handler left unchanged";
        } else {
            made.push_back(&splice);
            size = size - (splice.byteEnd - splice.byteStart) + splice.text.size();
            lastMade = &splice;
        }
    }
    std::string out;
    out.reserve(size);
    std::size_t copied = 0;
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        const Splice& splice = **it;
        const auto from = static_cast<std::uint32_t>(copied);
        out += domain::spliceByteRange(text.substr(copied, splice.byteEnd - copied), splice.byteStart - from,
                                       splice.byteEnd - from, splice.text);
        copied = splice.byteEnd;
    }
    out += text.substr(copied);
    return out;
}

}  // namespace

SyncStubsResult SyncStubsUseCase::run(const SyncStubsInput& input) const {
    const domain::Project& project = *input.project;
    const domain::ScriptSymbols& symbols = *input.symbols;
    SyncStubsResult result;
    result.changes.baseMainPHash = domain::sha256OfBytes(input.mainPContent);
    const domain::LineEnding ending = domain::detectDominantLineEnding(input.mainPContent);

    std::unordered_set<std::string> restriction;
    if (!input.only.empty()) {
        std::unordered_set<std::string> endpointNames;
        endpointNames.reserve(project.endpoints.size());
        for (const domain::Endpoint& endpoint : project.endpoints) endpointNames.insert(endpoint.name);
        for (const std::string& name : input.only) {
            if (!endpointNames.contains(name)) result.diagnostics.push_back(unknownEndpoint(name));
        }
        if (!result.diagnostics.empty()) return result;
        restriction.insert(input.only.begin(), input.only.end());
    }

    const std::unordered_set<std::string> subscribed = domain::subscribedFunctions(project);

    const std::unordered_map<std::string_view, const PublicFunction*> handlers = firstByName(symbols.publicFunctions);
    std::vector<std::string> toCreate;
    std::vector<Splice> splices;
    for (const domain::Endpoint& endpoint : project.endpoints) {
        if (!restriction.empty() && !restriction.contains(endpoint.name)) continue;
        // The name becomes a function name in the script: anything else would be code or garbage.
        if (!domain::isValidPawnParamName(endpoint.name)) {
            result.changes.warnings.push_back({endpoint.name, "endpoint name is not a valid PAWN identifier"});
            continue;
        }
        if (std::optional<std::string> problem = signatureProblem(endpoint.signature)) {
            result.changes.warnings.push_back({endpoint.name, std::move(*problem)});
            continue;
        }
        const auto found = handlers.find(endpoint.name);
        const PublicFunction* handler = found == handlers.end() ? nullptr : found->second;
        if (handler == nullptr) {
            toCreate.push_back(endpoint.name);
        } else if (handlerMatches(endpoint.signature, *handler)) {
            result.changes.skips.push_back({endpoint.name, "matches"});
        } else if (!domain::isLocated(handler->paramListSpan)) {
            // Without the list's place there is nothing to rewrite; offset 0 would put it before the script.
            result.changes.warnings.push_back(
                {endpoint.name, "parameter list not found in main.p; handler left unchanged"});
        } else {
            const std::string declared = domain::renderParamList(endpoint.signature).value_or("");
            splices.push_back({handler->paramListSpan.byteStart, handler->paramListSpan.byteEnd, declared,
                               {endpoint.name, renderScannedParams(handler->params), "(" + declared + ")", handler->line}});
        }
    }
    std::vector<SpliceOutcome> outcomes;
    std::string text = applySplices(input.mainPContent, splices, outcomes);
    for (std::size_t i = 0; i < splices.size(); ++i) {
        if (outcomes[i].empty()) result.changes.updates.push_back(splices[i].update);
        else result.changes.warnings.push_back({splices[i].update.name, outcomes[i]});
    }

    // What the stubs and the handles block need of the project's sections.
    std::string liveDataCallback;
    domain::StubBodyContext liveDataContext;
    if (project.liveData) {
        liveDataCallback = project.liveData->callback;
        liveDataContext.liveDataFields = stubFields(project.liveData->fields);
    }
    std::string archiveCallback;
    domain::StubBodyContext archiveContext;
    if (project.archive) {
        archiveCallback = project.archive->callback;
        archiveContext.archiveName = project.archive->name;
        archiveContext.archiveFields = stubFields(project.archive->fields);
    }

    const std::string handlesBlock = domain::renderHandlesCheatSheet(
        project.configFields.empty() ? std::string() : project.configName,
        project.archive ? project.archive->name : std::string(), project.liveData ? project.liveData->name : std::string(),
        ending);
    bool blockPresent = true;
    if (std::optional<std::string> replaced = domain::replaceCheatSheetBlock(text, handlesBlock)) {
        text = std::move(*replaced);
    } else if (!handlesBlock.empty()) {
        blockPresent = false;
    }

    // Stubs are appended in place and the line count runs along, so each stub costs what it adds.
    const std::unordered_map<std::string_view, const domain::Endpoint*> endpoints = firstByName(project.endpoints);
    auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    // What appendStubAtEof adds depends on the text's last byte alone: given just that byte, it
    // tells what to add without copying the whole text.
    const auto append = [&](std::string_view block) {
        const std::string_view last = text.empty() ? std::string_view() : std::string_view(text).substr(text.size() - 1);
        const std::string added = domain::appendStubAtEof(last, block, ending);
        text.append(added, last.size());
        breaks += static_cast<std::size_t>(std::count(added.begin() + static_cast<std::ptrdiff_t>(last.size()), added.end(), '\n'));
    };
    for (const std::string& name : toCreate) {
        const domain::Endpoint& endpoint = *endpoints.at(name);
        const std::string declared = domain::renderParamList(endpoint.signature).value_or("");
        const domain::StubKeyword keyword =
            subscribed.contains(name) ? domain::StubKeyword::Event : domain::StubKeyword::Public;
        domain::StubBodyKind body = domain::StubBodyKind::Plain;
        domain::StubBodyContext context;
        if (!liveDataCallback.empty() && liveDataCallback == name) {
            body = domain::StubBodyKind::LiveDataCallback;
            context = liveDataContext;
        } else if (!archiveCallback.empty() && archiveCallback == name) {
            body = domain::StubBodyKind::ArchiveCallback;
            context = archiveContext;
        }
        const std::string stub = domain::renderStubBlock(name, declared, ending, keyword, body, context);
        if (!blockPresent) append(handlesBlock);
        const auto atLine = static_cast<std::uint32_t>(breaks + 2);
        append(stub);
        if (!archiveCallback.empty() && archiveCallback == name) {
            // A line added inside start(), only for the archive callback: the lines are counted again.
            text = domain::ensureStartSubscribes(text, name, kArchiveTimerPeriodMs, ending);
            breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        }
        result.changes.creates.push_back({name, atLine});
        blockPresent = true;
    }

    result.mainPContent = std::move(text);
    result.ok = true;
    return result;
}

}  // namespace qorcc::usecases
