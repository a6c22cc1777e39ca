// The diagram's chains found: each head and the objects its numbered lines lead to.
#include "stvcc/container/TwsChainFinder.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <set>

#include "stvcc/container/TwsDocument.h"
#include "stvcc/container/TwsNameLookups.h"

namespace stvcc::adapters {

namespace {

using Json = nlohmann::json;

// Object indices by the input line numbers they list, each list ascending.
using LineIndex = std::map<std::int64_t, std::vector<std::int32_t>>;

// An object starts a chain when its action is a key of builtInTriggerEvents() and it has no input
// lines. A missing, null or empty "inputLinesArray" all count as none. A trigger action that does
// list an input line is no head and can only join a chain as a step.
bool isChainHead(const Json& object) {
    if (builtInTriggerEvents().count(twsTextMember(object, "actionName")) == 0) {
        return false;
    }
    const auto found = object.find("inputLinesArray");
    return found == object.end() || twsListSize(*found) == 0;
}

LineIndex indexInputLines(const Json& objects) {
    LineIndex index;
    const std::size_t count = twsListSize(objects);
    for (std::size_t i = 0; i < count; ++i) {
        const Json& object = twsListEntry(objects, i, "diagramObjects");
        twsReadEntry("diagramObjects", i, [&] {
            for (const std::int64_t line : twsInputLines(object)) {
                std::vector<std::int32_t>& users = index[line];
                if (users.empty() || users.back() != static_cast<std::int32_t>(i)) {
                    users.push_back(static_cast<std::int32_t>(i));
                }
            }
        });
    }
    return index;
}

// Needs chain.headIndex set. The budget is tested only before an object is expanded, so a chain
// may end above it: with a budget of 3 and 2 objects held, a step that leads to 4 new ones leaves
// 6.
void walkChainObjects(TwsChainInfo& chain, const Json& objects, const LineIndex& lines, std::size_t budget) {
    // Breadth first; the objects a line leads to are taken in ascending index order, found through
    // the line index rather than by scanning the diagram for every step.
    chain.objectIndices = {chain.headIndex};
    // Keeps a diagram whose lines loop back from being walked for ever, and keeps the head from
    // being listed a second time.
    std::set<std::int32_t> visited = {chain.headIndex};
    std::deque<std::int32_t> queue = {chain.headIndex};
    static const std::vector<std::int32_t> none;
    const auto usersOf = [&](std::int64_t line) -> const std::vector<std::int32_t>& {
        const auto found = lines.find(line);
        return found != lines.end() ? found->second : none;
    };
    std::vector<std::int32_t> next;
    while (!queue.empty() && chain.objectIndices.size() < budget) {
        const Json& object = objects.at(static_cast<std::size_t>(queue.front()));
        queue.pop_front();
        const std::int32_t out = twsIntMember(object, "outputLineIndex", -1);
        const std::int32_t outFalse = twsIntMember(object, "outputLineIndexFalse", -1);
        const auto& first = usersOf(out);
        const auto& second = out == outFalse ? none : usersOf(outFalse);
        next.clear();
        // std::merge needs both lists ascending, which indexInputLines guarantees: {2, 7} and {4}
        // give 2, 4, 7. An object that listens to both outputs comes out twice here and is dropped
        // by the visited check below.
        std::merge(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(next));
        for (const std::int32_t index : next) {
            if (visited.insert(index).second) {
                chain.objectIndices.push_back(index);
                queue.push_back(index);
            }
        }
    }
}

}  // namespace

std::vector<TwsChainInfo> findChains(const Json& objects) {
    bool exceeded = false;
    return findChainsWithin(objects, SIZE_MAX, exceeded);
}

std::vector<TwsChainInfo> findChainsWithin(const Json& objects, std::size_t maxObjects, bool& exceeded) {
    exceeded = false;
    std::size_t total = 0;
    std::vector<TwsChainInfo> chains;
    const LineIndex lines = indexInputLines(objects);
    const std::size_t count = twsListSize(objects);
    for (std::size_t i = 0; i < count; ++i) {
        const Json& object = twsListEntry(objects, i, "diagramObjects");
        if (!isChainHead(object)) {
            continue;
        }
        TwsChainInfo chain;
        chain.headIndex = static_cast<std::int32_t>(i);
        chain.triggerName = twsTextMember(object, "actionName");
        // The subtraction cannot wrap, because the loop ends as soon as total reaches maxObjects.
        walkChainObjects(chain, objects, lines, maxObjects - total);
        total += chain.objectIndices.size();
        chains.push_back(std::move(chain));
        // Reaching the limit exactly counts as exceeded too. The last chain is kept although its
        // walk may have been cut short, and an object reached from two heads counts once for each.
        if (total >= maxObjects) {
            exceeded = true;
            break;
        }
    }
    return chains;
}

}  // namespace stvcc::adapters
