// Verifying a structured tree by reading it back into successor slots and comparing them with the graph's.
#include "stvcc/cfg/structure/VerifyStructuredFlow.h"

#include <map>
#include <stdexcept>

namespace stvcc::cfg {
namespace {

// Reads a structured tree from its end to its start: each node is given the action that follows
// it, records the slots of the action it names, and returns the first action it runs. Jumps are
// resolved through maps of the enclosing regions and loops, which hold an identity only while its
// body is read. The entry functions check the return actions first, read the whole tree with the
// end of the chain as its continuation, and then compare first action, counts and targets with the
// graph's. Faults travel as exceptions inside and leave as error results.
[[noreturn]] void fail(const std::string& message) { throw std::invalid_argument(message); }

// Reads a tree back into successor slots, as if running it symbolically. Actions are the graph's
// dense ids; ChainIndex::NONE is the end of the chain, and an identity the graph does not
// have gets a number of its own below NONE, so that it can only differ.
class Verifier {
public:
    // Every id starts with count 0, so an action the tree leaves out keeps 0 and fails the
    // comparison. The index and the return marks are held by reference and must outlive the
    // verifier.
    Verifier(const ChainIndex& index, const std::vector<char>& returns)
        : index(index),
          returns(returns),
          rebuilt{std::vector<std::uint8_t>(index.size(), 0),
                  std::vector<std::array<int, 2>>(index.size(), {ChainIndex::NONE, ChainIndex::NONE})} {}

    // Whether the slots read back are exactly `slots`.
    bool rebuilds(const SuccessorSlots& slots) const {
        // Foreign actions have no place in the vectors, so comparing these alone would miss them.
        return !foreignAction && rebuilt.counts == slots.counts && rebuilt.targets == slots.targets;
    }

    int idOf(const std::string& identity) {
        if (identity.empty()) return ChainIndex::NONE;
        const int id = index.find(identity);
        if (id != ChainIndex::NONE && index.node(id)) return id;
        // The first foreign identity gets NONE - 1, the second NONE - 2. emplace leaves an
        // existing entry alone, so an identity keeps its number.
        return foreign.emplace(identity, ChainIndex::NONE - 1 - static_cast<int>(foreign.size())).first->second;
    }

    // The first action `node` runs, given that `next` runs after it.
    int read(const StructuredFlow& node, int next) {
        // The enum has a fixed int type and can hold values without an enumerator, which the
        // switch would not catch by itself.
        if (static_cast<int>(node.kind) < 0 || static_cast<int>(node.kind) > 11) fail("unknown structured operation");
        switch (node.kind) {
            case FlowKind::Sequence: {
                int first = next;
                // Goes backwards because each child needs the first action of the one after it.
                // For actions A, B before X, B gets X and then A gets B; an empty sequence yields
                // next itself.
                for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
                    first = read(*child, first);
                }
                return first;
            }
            case FlowKind::Region: {
                if (node.children.size() != 1) fail("region needs one body");
                // Leaving the region by a BreakRegion or by the end of its body leads to the same
                // place, next.
                const Binding bound(regionTargets, node.identity, next, "duplicate active region identity");
                return read(node.children.front(), next);
            }
            case FlowKind::Loop: {
                if (node.children.size() != 1) fail("region needs one body");
                // An endless loop records no slots of its own. Its head is taken from the
                // identity, used as the continuation of the body, and confirmed only once the body
                // has been read.
                const int head = idOf(node.identity);
                int first;
                {
                    const Binding bound(continueTargets, node.identity, head, "duplicate active region identity");
                    first = read(node.children.front(), head);
                }
                if (first != head) fail("loop header is not its first action");
                return head;
            }
            case FlowKind::While:
            case FlowKind::Until: {
                if (node.children.size() != 1) fail("while needs one body");
                const int head = idOf(node.identity);
                int first;
                {
                    const Binding repeat(continueTargets, node.identity, head, "duplicate active loop identity");
                    const Binding leave(breakTargets, node.identity, next, "duplicate active loop identity");
                    // The body continues at the head, so an empty body makes the head its own
                    // successor.
                    first = read(node.children.front(), head);
                }
                // With a body starting at A and X following the loop, While records {A, X} and
                // Until {X, A}.
                if (node.kind == FlowKind::While) {
                    insert(node.identity, {first, next}, 2);
                } else {
                    insert(node.identity, {next, first}, 2);
                }
                return head;
            }
            case FlowKind::DoWhile: {
                if (node.children.size() != 1) fail("do-while needs one body");
                // The body is read with the condition as its continuation, and the node starts at
                // the body's first action, not at its identity. Nothing is bound here, so a
                // ContinueLoop or BreakLoop inside needs another enclosing loop with its identity.
                const int first = read(node.children.front(), idOf(node.identity));
                insert(node.identity, {first, next}, 2);
                return first;
            }
            case FlowKind::Action:
                if (!node.children.empty()) fail("action has children");
                return insert(node.identity, {next, ChainIndex::NONE}, 1);
            case FlowKind::Finish:
                if (!node.children.empty()) fail("finish has children");
                if (!isReturn(node.identity)) fail("finish does not identify a return action");
                // Whatever follows in the tree is ignored, since nothing runs after a return.
                return insert(node.identity, {ChainIndex::NONE, ChainIndex::NONE}, 1);
            case FlowKind::Condition: {
                if (node.children.size() != 2) fail("condition needs two ordered branches");
                // Both branches continue at the same next, where they join; an empty branch puts
                // next straight into its slot.
                const int thenFirst = read(node.children[0], next);
                const int elseFirst = read(node.children[1], next);
                return insert(node.identity, {thenFirst, elseFirst}, 2);
            }
            case FlowKind::BreakRegion:
                return transfer(node, regionTargets);
            case FlowKind::ContinueLoop:
                return transfer(node, continueTargets);
            case FlowKind::BreakLoop:
                return transfer(node, breakTargets);
        }
        fail("unknown structured operation");
    }

private:
    using Targets = std::map<std::string, int>;

    // Keeps an identity active in one of the target maps while its node's body is read.
    class Binding {
    public:
        Binding(Targets& targets, const std::string& identity, int target, const char* duplicateMessage)
            : m_targets(targets), m_identity(identity) {
            // A nested node with an active identity fails here instead of hiding the outer one.
            // The destructor does not run when the constructor throws, so the outer entry is left
            // in place.
            if (!m_targets.emplace(identity, target).second) fail(duplicateMessage);
        }
        // Also runs when reading the body throws. Once the entry is gone, a later sibling may use
        // the same identity again.
        ~Binding() { m_targets.erase(m_identity); }
        // A copy would erase the entry while the original still needs it.
        Binding(const Binding&) = delete;
        Binding& operator=(const Binding&) = delete;

    private:
        Targets& m_targets;
        // Borrowed from the tree node, which stays in place while its body is read.
        const std::string& m_identity;
    };

    // A transfer records no slots; its target becomes the successor of whatever leads to it. For
    // action A followed by a BreakRegion, A's Next is the continuation of that region.
    int transfer(const StructuredFlow& node, const Targets& targets) {
        if (!node.children.empty()) fail("control transfer has children");
        const auto found = targets.find(node.identity);
        if (found == targets.end()) fail("unbound structured transfer: " + node.identity);
        return found->second;
    }

    bool isReturn(const std::string& identity) const {
        const int id = index.find(identity);
        // An identity the index does not know is no return, and the test for NONE keeps it from
        // being used as a position.
        return id != ChainIndex::NONE && returns[static_cast<std::size_t>(id)];
    }

    // Records the slots of one action and returns its id.
    int insert(const std::string& identity, std::array<int, 2> targets, std::uint8_t count) {
        const int id = idOf(identity);
        if (id == ChainIndex::NONE) fail("empty or duplicated action identity: " + identity);
        if (id < ChainIndex::NONE) {
            // Foreign actions have no count to test, so this set finds their repeats.
            if (!foreignActions.insert(id).second) fail("empty or duplicated action identity: " + identity);
            foreignAction = true;
            return id;
        }
        const auto at = static_cast<std::size_t>(id);
        // The tree may place an action only once; a second placement would overwrite the slots of
        // the first.
        if (rebuilt.counts[at] != 0) fail("empty or duplicated action identity: " + identity);
        for (const int target : targets) foreignAction |= target < ChainIndex::NONE;
        rebuilt.counts[at] = count;
        rebuilt.targets[at] = targets;
        return id;
    }

    const ChainIndex& index;
    const std::vector<char>& returns;
    SuccessorSlots rebuilt;
    std::map<std::string, int> foreign;
    std::set<int> foreignActions;
    bool foreignAction = false;
    Targets continueTargets;
    Targets breakTargets;
    Targets regionTargets;
};

}  // namespace

Result<bool, std::string> verifyStructuredFlow(const ChainIndex& index, const SuccessorSlots& slots,
                                               const StructuredFlow& flow) {
    try {
        const ChainGraph& graph = index.graph();
        std::vector<char> returns(index.size(), 0);
        for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
            if (graph.nodes[i].blockName != "return") continue;
            const auto id = static_cast<std::size_t>(index.nodeId(i));
            // A return must be a plain action with an empty slot. This is checked before the tree
            // is read, because Finish relies on these marks.
            if (slots.counts[id] != 1 || slots.targets[id][0] != ChainIndex::NONE) {
                return Result<bool, std::string>::fail("return action has outgoing control flow");
            }
            returns[id] = 1;
        }
        Verifier verifier(index, returns);
        const int first = verifier.read(flow, ChainIndex::NONE);
        // idOf gives NONE for an empty entry, so an empty graph without an entry is matched by an
        // empty sequence.
        if (first != verifier.idOf(graph.entry) || !verifier.rebuilds(slots)) {
            return Result<bool, std::string>::fail("structured control flow differs from input CFG");
        }
        return Result<bool, std::string>::ok(true);
    } catch (const std::bad_alloc&) {
        throw;  // the run's, not the chain's
    } catch (const std::exception& error) {
        return Result<bool, std::string>::fail(error.what());
    }
}

Result<bool, std::string> verifyStructuredFlow(const ChainGraph& graph, const std::set<std::string>& conditionals,
                                               const StructuredFlow& flow) {
    try {
        const ChainIndex index(graph);
        // successors throws for a graph that does not fit into slots; inside the try its message
        // becomes the error result.
        return verifyStructuredFlow(index, successors(index, conditionals), flow);
    } catch (const std::bad_alloc&) {
        throw;  // the run's, not the chain's
    } catch (const std::exception& error) {
        return Result<bool, std::string>::fail(error.what());
    }
}

}  // namespace stvcc::cfg
