// Flow-graph document to program: declarations from "meta", each chain's nodes as a flat step
// list in walk order and its edges as the chain's explicit edge list.
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "stvcc/adapters/editor/ConfigJson.h"
#include "stvcc/adapters/editor/DocumentInput.h"
#include "stvcc/adapters/editor/EditorGraphDocument.h"
#include "stvcc/adapters/editor/FloatFields.h"
#include "stvcc/adapters/editor/FlowGraphConverter.h"
#include "stvcc/adapters/editor/ListReferenceKinds.h"
#include "stvcc/adapters/editor/ReferenceHints.h"
#include "stvcc/adapters/editor/StepImport.h"
#include "stvcc/schema/InlineIntegerChecks.h"

namespace stvcc::adapters::editor {
namespace {

// Turns parsed flow-graph JSON into an ast::Program. fromFlowGraph parses the text and hands its
// root to fromFlowGraphDocument, which runs one DocumentReader over it. The reader first checks
// and indexes the flat lists, nodes grouped by page and chain name and edges listed under the ids
// they touch, and only then goes through the pages in "meta" and builds each chain from those
// indexes. Ids and chain names are views into the document, so it must outlive the reader. A
// malformed shape is thrown from anywhere below and becomes one diagnostic at the top, while
// problems that still allow reading are added to the result's diagnostics.
constexpr std::uint64_t UNORDERED = std::numeric_limits<std::uint64_t>::max();

enum class NodeRole { Trigger, End, Step };

// One element of "nodes", read once.
struct FlowNode {
    std::size_t index = 0;  // position in "nodes"
    std::string_view id;    // in the document, as are the edges' ends
    NodeRole role = NodeRole::Step;
    json::Value node;
    json::Value data;  // an empty object stands in for a missing one
};

// A chain's nodes are those with its page and name.
struct ChainKey {
    // The page's position in "meta.pages", not its name; nodes carry it as "pageIndex".
    std::int32_t page;
    std::string_view name;
    bool operator==(const ChainKey&) const = default;
};

struct ChainKeyHash {
    // Equal keys hash alike, as the map needs. The page is mixed in so that chains of the same
    // name on different pages do not all share one hash; for page 0 the product is 0 and the
    // name's hash stands alone.
    std::size_t operator()(const ChainKey& key) const {
        return std::hash<std::string_view>()(key.name) ^ (static_cast<std::size_t>(key.page) * 0x9E3779B97F4A7C15u);
    }
};

struct FlowEdge {
    std::string_view source;
    std::string_view target;
    std::uint8_t kind = 0;  // 0 next, 1 then, 2 else
};

// The targets of one source id, split by edge kind so that the walk in orderSteps can take plain
// before then before else. Within each list the targets keep the order of the edges in the
// document.
struct Successors {
    std::vector<std::string_view> plain;
    std::vector<std::string_view> thenTargets;
    std::vector<std::string_view> elseTargets;
};

// Path text for the duplicate-id message. readTrigger and readStep have locals of the same name
// that hide this function there.
std::string nodePath(std::size_t index) { return elementPath("nodes", index); }

// The "declarationOrder" number: integers as they are (a negative one as its unsigned 64-bit
// value), floats truncated; anything that is not a number is refused.
std::uint64_t readOrderNumber(const json::Value& value, const std::string& path) {
    if (!value.isNumber()) throw DocumentShapeError(path, "must be a number");
    const json::Number read = value.number();
    if (read.type == json::Number::Type::Unsigned) return read.unsignedValue;
    // The wrap puts negative numbers after the ordinary positive ones: -1 becomes the largest
    // 64-bit value, which equals UNORDERED, so it ties with declarations that have no number.
    if (read.type == json::Number::Type::Signed) return static_cast<std::uint64_t>(read.signedValue);
    const double number = std::trunc(read.floatValue);
    constexpr double TWO_TO_63 = 9223372036854775808.0;
    // The range is tested before the cast because converting an out-of-range double to an integer
    // is undefined. 2^64 is a power of two and so exact as a double, hence the strict upper bound.
    // 2.9 gives 2, and -0.5 truncates to negative zero, which passes this test and gives 0.
    if (number >= 0 && number < 2 * TWO_TO_63) return static_cast<std::uint64_t>(number);
    if (number < 0 && number >= -TWO_TO_63) return static_cast<std::uint64_t>(static_cast<std::int64_t>(number));
    // Reached by numbers outside both ranges and by NaN, which fails every comparison above; they
    // sort as if no number were given.
    return UNORDERED;
}

// Stable sort by "declarationOrder"; declarations without one follow in the order they came.
template <typename Decl>
void readDeclarationOrder(const json::Value& meta, const char* sectionKey, std::vector<Decl>& declarations) {
    const std::optional<json::Value> section = findMember(meta, sectionKey);
    if (!section || !section->isObject()) return;
    const std::string sectionPath = memberPath("meta", sectionKey);
    // The key travels with its declaration, so the sort needs no second lookup by name. The
    // declarations are moved out here and moved back in sorted order below.
    std::vector<std::pair<std::uint64_t, Decl>> keyed;
    keyed.reserve(declarations.size());
    for (Decl& declaration : declarations) {
        std::uint64_t order = UNORDERED;
        // The lookup by name has to come before the declaration is moved into the list below,
        // since the move may empty the name.
        const std::optional<json::Value> member = section->find(declaration.name);
        if (const std::optional<json::Value> number = member ? findMember(*member, "declarationOrder") : std::nullopt) {
            order = readOrderNumber(*number, memberPath(memberPath(sectionPath, declaration.name), "declarationOrder"));
        }
        keyed.emplace_back(order, std::move(declaration));
    }
    // Stability matters for ties, above all among the declarations that share UNORDERED. With the
    // numbers 2, none and 0 the third declaration comes first, the first second and the one
    // without a number last.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) declarations[i] = std::move(keyed[i].second);
}

// Serves one document: read() fills the result given to the constructor, and the indexes it builds
// along the way are not cleared, so each document needs a reader of its own.
class DocumentReader {
public:
    DocumentReader(const json::Value& document, const schema::Schema& schema, FromFlowGraphResult& result)
        : m_document(document), m_schema(schema), m_result(result), m_numberFields(schema) {}

    // The order of the steps is fixed: readPages looks chains up in what groupNodes and readEdges
    // have stored, and the list reference kinds are restored over the finished program. A shape
    // error thrown by any step leaves what was read so far in the result.
    void read() {
        requireObject(m_document, {});
        // Both lists may be absent, which leaves the chains without nodes or edges. Their kind is
        // checked before "meta" is looked at, so a "nodes" that is no array is the error reported
        // even when "meta" is missing too.
        const std::optional<json::Value> nodes = arrayMember(m_document, "nodes", {});
        const std::optional<json::Value> edges = arrayMember(m_document, "edges", {});
        // "meta" holds the program itself (its name, version and pages): a document without it,
        // an empty object among them, is no program, not an empty one.
        const std::optional<json::Value> metaMember = m_document.find("meta");
        if (!metaMember) throw DocumentShapeError({}, "'meta' is required");
        requireObject(*metaMember, "meta");
        const json::Value& meta = *metaMember;

        ast::Program& program = m_result.program;
        program.name = stringOr(meta, "name", "meta");
        const std::optional<json::Value> version = meta.find("version");
        program.version = version ? readInt32Key(*version, "meta.version") : DEFAULT_PROGRAM_VERSION;
        // After a refused configuration the program keeps its declarations but gets no pages.
        if (!readDeclarations(meta)) return;
        if (nodes) groupNodes(*nodes);
        if (edges) readEdges(*edges);
        readPages(meta);
        restoreListReferenceKinds(program, m_schema);
    }

private:
    // Absent gives an empty optional, which callers treat as nothing to read; a present member
    // that is not an array is refused. The path becomes text only when the error is thrown.
    static std::optional<json::Value> arrayMember(const json::Value& object, const char* key, const JsonPath& path) {
        const std::optional<json::Value> member = findMember(object, key);
        if (member && !member->isArray()) throw DocumentShapeError(path.member(key).text(), "must be an array");
        return member;
    }

    // Returns false when the configuration section is refused: nothing after it is read.
    bool readDeclarations(const json::Value& meta) {
        ast::Program& program = m_result.program;
        forEachDeclaration(meta, "vars", [&](const std::string& name, const json::Value& member, const std::string& path) {
            auto var = typedDeclaration<ast::VarDecl>(name, member, path);
            const std::optional<json::Value> init = findMember(member, "init");
            // The type must be known by now, since it steers both how "init" is read and which
            // zero stands in for a missing one.
            var.init = init ? jsonToAstValue(*init, var.type, memberPath(path, "init")) : zeroValueOf(var.type);
            program.vars.push_back(std::move(var));
        });
        forEachDeclaration(meta, "const", [&](const std::string& name, const json::Value& member, const std::string& path) {
            auto constant = typedDeclaration<ast::ConstDecl>(name, member, path);
            // An absent value reads as null: the integer 0.
            const std::optional<json::Value> value = findMember(member, "value");
            constant.value =
                value ? jsonToAstValue(*value, constant.type, memberPath(path, "value")) : ast::Value(std::int32_t{0});
            program.consts.push_back(std::move(constant));
        });
        forEachDeclaration(meta, "scripts", [&](const std::string& name, const json::Value& member, const std::string& path) {
            ast::ScriptDecl script;
            script.name = name;
            // A plain string is the short form and means a file path. Any value that is neither a
            // string nor an object still declares the script, with nothing but its name.
            if (member.isString()) {
                script.filePath = std::string(member.string());
            } else if (member.isObject()) {
                script.code = stringOr(member, "code", path);
                script.sourceName = optionalString(member, "sourceName", path);
                script.filePath = optionalString(member, "filePath", path);
            }
            program.scripts.push_back(std::move(script));
        });
        // Sorting waits until the sections are read, because it works on the complete lists and
        // looks each number up again by declaration name.
        readDeclarationOrder(meta, "vars", program.vars);
        readDeclarationOrder(meta, "const", program.consts);
        readDeclarationOrder(meta, "scripts", program.scripts);
        // A "pawnIncludes" that is not an array is passed over, yet inside an array a single
        // element that is not a string refuses the document.
        if (const std::optional<json::Value> includes = meta.find("pawnIncludes"); includes && includes->isArray()) {
            std::size_t index = 0;
            for (const json::Value include : includes->elements()) {
                if (!include.isString()) throw DocumentShapeError(elementPath("meta.pawnIncludes", index), "must be a string");
                program.pawnIncludes.emplace_back(include.string());
                ++index;
            }
        }
        if (const std::optional<json::Value> config = meta.find("config")) {
            // The reasons for a refusal go to the diagnostics passed in; the empty optional is the
            // only sign of it here.
            program.config = configFromJson(*config, m_result.diagnostics);
            if (!program.config) return false;
        }
        return true;
    }

    // Name, "sourceName" and "type" of a variable or constant; a member that is not an object
    // reads as an empty one.
    template <typename Decl>
    static Decl typedDeclaration(const std::string& name, const json::Value& member, const std::string& path) {
        // The swap lets the lookups below run on an object in every case: a variable given as
        // plain 5 keeps its name and reads as one without "sourceName" or "type".
        const json::Value object = member.isObject() ? member : json::emptyObject();
        Decl declaration;
        declaration.name = name;
        declaration.sourceName = optionalString(object, "sourceName", path);
        declaration.type = stringToVarType(stringOr(object, "type", path));
        return declaration;
    }

    // Calls visit with the name, value and path text of each member. A section that is missing or
    // not an object means no declarations rather than an error.
    template <typename Visit>
    static void forEachDeclaration(const json::Value& meta, const char* key, const Visit& visit) {
        const std::optional<json::Value> section = meta.find(key);
        if (!section || !section->isObject()) return;
        const std::string sectionPath = memberPath("meta", key);
        for (const json::Member& member : section->sortedMembers()) {
            const std::string name(member.key);
            visit(name, member.value, memberPath(sectionPath, name));
        }
    }

    // Fills m_nodes in document order and files each node's position under its page and chain
    // name. Positions are stored instead of pointers, so growth of m_nodes cannot invalidate a
    // group. A group is read only if a chain in "meta.pages" has its key.
    void groupNodes(const json::Value& nodes) {
        m_nodes.reserve(nodes.size());
        std::size_t i = 0;
        // The nodes of a chain mostly come together: the group of the node before is tried first.
        ChainKey lastKey{0, {}};
        // Null until the first node, so the initial lastKey is never mistaken for a real match.
        // The pointer survives later insertions because an unordered_map does not move its
        // elements when it rehashes.
        std::vector<std::size_t>* lastGroup = nullptr;
        for (const json::Value node : nodes.elements()) {
            const JsonPath path = m_nodesPath.element(i);
            requireObject(node, path);
            FlowNode flowNode;
            flowNode.index = i++;
            flowNode.node = node;
            flowNode.id = stringViewOr(node, "id", path);
            const std::optional<json::Value> type = node.find("type");
            const std::string_view typeText = type && type->isString() ? type->string() : std::string_view();
            // Only these two type texts are special. Any other text, a missing type or one that is
            // not a string makes the node a step.
            flowNode.role = typeText == "triggerNode" ? NodeRole::Trigger
                            : typeText == "endNode"   ? NodeRole::End
                                                      : NodeRole::Step;
            const std::optional<json::Value> data = node.find("data");
            const JsonPath dataPath = path.member("data");
            // A missing "data" is accepted and replaced by an empty object, but one that is
            // present must be an object.
            if (data) requireObject(*data, dataPath);
            flowNode.data = data.value_or(json::emptyObject());
            const std::optional<json::Value> pageIndex = flowNode.data.find("pageIndex");
            // A node that names no page belongs to page 0.
            const std::int32_t page = pageIndex ? readInt32Key(*pageIndex, dataPath.member("pageIndex")) : 0;
            const ChainKey key{page, stringViewOr(flowNode.data, "chainName", dataPath)};
            if (lastGroup == nullptr || !(key == lastKey)) {
                lastGroup = &m_groups[key];
                lastKey = key;
            }
            // The size before the push is the position the node is about to get, so this line must
            // stay ahead of the push.
            lastGroup->push_back(m_nodes.size());
            m_nodes.push_back(std::move(flowNode));
        }
    }

    // Stores the edges in document order and lists each one under both of its ends, so that
    // buildChain can find a chain's edges without scanning them all. Ends that name no node are
    // not checked here.
    void readEdges(const json::Value& edges) {
        const JsonPath edgesPath("edges");
        m_edges.reserve(edges.size());
        std::size_t i = 0;
        for (const json::Value edge : edges.elements()) {
            // The path is made only for a refusal: a document has many edges.
            const JsonPath path = edgesPath.element(i);
            if (!edge.isObject()) throw DocumentShapeError(path.text(), "must be an object");
            FlowEdge flowEdge{stringViewOr(edge, "source", path), stringViewOr(edge, "target", path), 0};
            // Only the two branch handles count; any other value (null included) is a plain successor.
            if (const std::optional<json::Value> handle = edge.find("sourceHandle"); handle && handle->isString()) {
                if (handle->string() == "then") flowEdge.kind = 1;
                if (handle->string() == "else") flowEdge.kind = 2;
            }
            m_edgesById[flowEdge.source].push_back(i);
            // An edge from a node to itself has one id at both ends and is listed once.
            if (flowEdge.target != flowEdge.source) m_edgesById[flowEdge.target].push_back(i);
            m_edges.push_back(std::move(flowEdge));
            ++i;
        }
    }

    // Walks "meta.pages", which decides which pages and chains exist and in what order. A chain
    // finds its nodes by the page's position i and its own name; the page's name plays no part, so
    // equally named pages stay apart.
    void readPages(const json::Value& meta) {
        const std::optional<json::Value> pages = arrayMember(meta, "pages", "meta");
        if (!pages) return;
        const JsonPath pagesPath("meta.pages");
        std::size_t i = 0;
        for (const json::Value pageJson : pages->elements()) {
            const JsonPath pagePath = pagesPath.element(i);
            requireObject(pageJson, pagePath);
            ast::Page page;
            page.name = stringOr(pageJson, "name", pagePath);
            if (const std::optional<json::Value> chains = arrayMember(pageJson, "chains", pagePath)) {
                const JsonPath chainsPath = pagePath.member("chains");
                std::size_t j = 0;
                for (const json::Value chainJson : chains->elements()) {
                    const JsonPath chainPath = chainsPath.element(j++);
                    requireObject(chainJson, chainPath);
                    ast::Chain chain;
                    const std::string_view name = stringViewOr(chainJson, "name", chainPath);
                    chain.name = std::string(name);
                    const std::string triggerEvent = stringOr(chainJson, "triggerEvent", chainPath);
                    // A page index past the 32-bit range names no page the nodes can name.
                    const auto group = i <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
                                           ? m_groups.find(ChainKey{static_cast<std::int32_t>(i), name})
                                           : m_groups.end();
                    // Without nodes the chain is still kept, with the event stated in "meta" and
                    // no steps or edges.
                    if (group == m_groups.end()) {
                        chain.trigger.event = triggerEvent;
                    } else {
                        // The event from "meta" is only a fallback here: buildChain uses it when
                        // the group holds no trigger node.
                        buildChain(group->second, triggerEvent, chain);
                    }
                    page.chains.push_back(std::move(chain));
                }
            }
            m_result.program.pages.push_back(std::move(page));
            ++i;
        }
    }

    ast::UiMetadata placementOf(const FlowNode& node) const {
        const JsonPath path = m_nodesPath.element(node.index);
        // The position is checked before readPlacement gets the node, so a "position" that is not
        // an object is refused with its own path.
        if (const std::optional<json::Value> position = node.node.find("position")) {
            requireObject(*position, path.member("position"));
        }
        return readPlacement(node.node, path);
    }

    // Two nodes with one id make every edge naming it ambiguous; both are kept and the document
    // is refused.
    void checkUniqueId(const FlowNode& node) {
        // The emplace keeps the first owner. Owners are shared by all chains, so equal ids in
        // different chains collide as well. If nodes 2, 5 and 7 share an id and are checked in
        // that order, 5 and 7 are each reported against 2.
        const auto [owner, fresh] = m_idOwners.emplace(node.id, node.index);
        // The same index can come back when two chains in "meta" have the same page and name and
        // so build from the same group; that is one node seen twice, not a duplicate.
        if (fresh || owner->second == node.index) return;
        Diagnostic duplicate(Severity::Error, DUPLICATE_NODE_ID_CODE,
                             "Duplicate node id \"" + std::string(node.id) + "\": " + nodePath(node.index) + " and " +
                                 nodePath(owner->second) + " share it",
                             DiagnosticCategory::Editor);
        duplicate.path = m_nodesPath.element(node.index).member("id").text();
        m_result.diagnostics.push_back(std::move(duplicate));
    }

    void readTrigger(const FlowNode& node, ast::Trigger& trigger) const {
        const json::Value& data = node.data;
        const JsonPath nodePath = m_nodesPath.element(node.index);
        const JsonPath dataPath = nodePath.member("data");
        trigger.event = stringOr(data, "event", dataPath);
        if (const std::optional<json::Value> params = data.find("params"); params && params->isObject()) {
            // The event has to be read before this, because it selects which number fields the
            // parameters have.
            const NumberFieldOf fields = triggerNumberFields(m_schema, trigger.event);
            const JsonPath paramsPath = dataPath.member("params");
            for (const json::Member& member : params->sortedMembers()) {
                const std::string name(member.key);
                trigger.params[name] = scalarFromJson(member.value, fields(name), paramsPath.member(name));
            }
        }
        // Runs after the parameters are filled in, since the hints are read against them.
        readHints(data, trigger.params, dataPath);
        trigger.ui = placementOf(node);
    }

    ast::Step readStep(const FlowNode& node) {
        const json::Value& data = node.data;
        const JsonPath nodePath = m_nodesPath.element(node.index);
        const JsonPath dataPath = nodePath.member("data");
        ast::Step step;
        step.blockName = stringOr(data, "blockName", dataPath);
        if (const std::optional<json::Value> blockValue = data.find("blockValue")) {
            const JsonPath valuePath = dataPath.member("blockValue");
            // Findings go to the diagnostics and the value is read below regardless, so one bad
            // inline value does not hide problems in later steps.
            validateInlineValues(step.blockName, *blockValue, m_schema, m_result.diagnostics, valuePath);
            readBlockValue(*blockValue, step.params, ListNumberNames::Int32IntegerText,
                           m_numberFields.of(step.blockName), valuePath);
        }
        readHints(data, step.params, dataPath);
        step.ui = placementOf(node);
        return step;
    }

    // Fills the chain's trigger, steps and edges from one non-empty group. The first trigger node
    // in document order supplies the trigger; further trigger nodes do not become steps, though
    // edges that touch them are kept.
    void buildChain(const std::vector<std::size_t>& group, const std::string& triggerEvent, ast::Chain& chain) {
        const FlowNode* trigger = nullptr;
        for (std::size_t position : group) {
            if (m_nodes[position].role == NodeRole::Trigger) {
                // The pointer stays valid because m_nodes no longer changes once the pages are
                // being read.
                trigger = &m_nodes[position];
                break;
            }
        }
        if (trigger != nullptr) {
            readTrigger(*trigger, chain.trigger);
        } else {
            chain.trigger.event = triggerEvent;
        }
        for (std::size_t position : group) checkUniqueId(m_nodes[position]);
        const std::string_view triggerId = trigger != nullptr ? trigger->id : std::string_view();

        // The edges of the chain, in document order: those with either end on one of its nodes.
        std::vector<std::size_t> chainEdges;
        // An edge inside the chain is found from both its ends. With A to B as edge 4 and B to C
        // as edge 1, the gathering gives 4, 1, 4, 1; sorting and removing repeats leaves 1, 4,
        // which is also document order. An edge between two chains ends up in both.
        for (std::size_t position : group) {
            const auto touching = m_edgesById.find(m_nodes[position].id);
            if (touching != m_edgesById.end()) chainEdges.insert(chainEdges.end(), touching->second.begin(), touching->second.end());
        }
        std::sort(chainEdges.begin(), chainEdges.end());
        chainEdges.erase(std::unique(chainEdges.begin(), chainEdges.end()), chainEdges.end());

        std::unordered_map<std::string_view, Successors> successors;
        for (std::size_t e : chainEdges) {
            const FlowEdge& edge = m_edges[e];
            Successors& from = successors[edge.source];
            (edge.kind == 1 ? from.thenTargets : edge.kind == 2 ? from.elseTargets : from.plain).push_back(edge.target);
        }

        for (std::size_t position : orderSteps(group, triggerId, successors)) chain.steps.push_back(readStep(m_nodes[position]));
        for (std::size_t e : chainEdges) {
            const FlowEdge& edge = m_edges[e];
            // The ids are copied into strings because the program outlives the document the views
            // point into.
            chain.edges.push_back(ast::EditorChainEdge{std::string(edge.source), std::string(edge.target), edge.kind});
        }
    }

    // The walk from the trigger's first successor, breadth first (plain, then, else successors),
    // followed by the nodes it did not reach; end nodes last.
    std::vector<std::size_t> orderSteps(const std::vector<std::size_t>& group, std::string_view triggerId,
                                        const std::unordered_map<std::string_view, Successors>& successors) const {
        // Maps an id to its place k within the group, the same index that taken uses, not to a
        // position in m_nodes. For a repeated id the first node wins. Triggers are left out, so an
        // edge back to one never yields a step.
        std::unordered_map<std::string_view, std::size_t> firstStepWithId;
        for (std::size_t k = 0; k < group.size(); ++k) {
            const FlowNode& node = m_nodes[group[k]];
            if (node.role != NodeRole::Trigger) firstStepWithId.emplace(node.id, k);
        }
        std::vector<bool> taken(group.size(), false);
        std::vector<std::size_t> steps;
        std::vector<std::size_t> ends;
        std::unordered_set<std::string_view> visited;
        std::deque<std::string_view> queue;
        const auto forEachSuccessor = [&](std::string_view id, const auto& visit) {
            const auto found = successors.find(id);
            if (found == successors.end()) return;
            for (const auto* list : {&found->second.plain, &found->second.thenTargets, &found->second.elseTargets}) {
                for (const std::string_view target : *list) visit(target);
            }
        };
        // Without a trigger id nothing is queued, and the steps come out in group order with the
        // end nodes after them.
        if (!triggerId.empty()) {
            visited.insert(triggerId);
            // Only one successor of the trigger starts the walk. If the trigger leads to A and
            // then B, the walk begins at A; B is placed by the walk if A leads to it, otherwise
            // among the remaining nodes.
            bool started = false;
            forEachSuccessor(triggerId, [&](std::string_view target) {
                if (started) return;
                started = true;
                visited.insert(target);
                queue.push_back(target);
            });
        }
        while (!queue.empty()) {
            const std::string_view id = queue.front();
            queue.pop_front();
            // An id without a step in this chain adds nothing, but its successors are still
            // followed below, so a path that passes through a node of another chain can come back
            // to this one.
            if (const auto node = firstStepWithId.find(id); node != firstStepWithId.end() && !taken[node->second]) {
                taken[node->second] = true;
                (m_nodes[group[node->second]].role == NodeRole::End ? ends : steps).push_back(group[node->second]);
            }
            forEachSuccessor(id, [&](std::string_view target) {
                // An id is marked when it is queued, not when it is taken out, so it is queued
                // once and loops in the graph come to an end.
                if (visited.insert(target).second) queue.push_back(target);
            });
        }
        // Nodes the walk did not take, a second node with a taken id included: a duplicate id is
        // reported, not dropped.
        for (const NodeRole role : {NodeRole::Step, NodeRole::End}) {
            if (role == NodeRole::End) steps.insert(steps.end(), ends.begin(), ends.end());
            for (std::size_t k = 0; k < group.size(); ++k) {
                if (!taken[k] && m_nodes[group[k]].role == role) steps.push_back(group[k]);
            }
        }
        return steps;
    }

    const json::Value m_document;
    const schema::Schema& m_schema;
    // Held by reference and filled in place, so whatever was read before a thrown error is still
    // there for the caller.
    FromFlowGraphResult& m_result;
    BlockNumberFields m_numberFields;
    // In document order and complete before any chain is built; the groups refer to it by
    // position.
    std::vector<FlowNode> m_nodes;
    const JsonPath m_nodesPath{"nodes"};
    std::unordered_map<ChainKey, std::vector<std::size_t>, ChainKeyHash> m_groups;  // positions in m_nodes
    std::vector<FlowEdge> m_edges;
    std::unordered_map<std::string_view, std::vector<std::size_t>> m_edgesById;  // node id to edges touching it
    std::unordered_map<std::string_view, std::size_t> m_idOwners;                // node id to the first node with it
};

}  // namespace

// The parsed document is a local that lives until the nested call has returned, which the reader's
// views depend on. If the text cannot be read, the result holds only the diagnostics from that
// attempt.
FromFlowGraphResult FlowGraphConverter::fromFlowGraph(const std::string& text) const {
    FromFlowGraphResult result;
    const auto document = readDocumentText(text, FLOW_GRAPH_DOCUMENT, result.diagnostics);
    if (!document) return result;
    return fromFlowGraphDocument(document->root());
}

FromFlowGraphResult FlowGraphConverter::fromFlowGraphDocument(const json::Value& document) const {
    FromFlowGraphResult result;
    try {
        // Shape errors end the reading at the first one and are caught here; other exceptions pass
        // through to the caller.
        DocumentReader(document, m_schema, result).read();
    } catch (const DocumentShapeError& error) {
        result.diagnostics.push_back(shapeDiagnostic(error, FLOW_GRAPH_DOCUMENT));
    }
    // Success is worked out from the diagnostics, so errors that did not stop the reading, such as
    // a duplicate node id, also make the result not ok even though the program was filled in.
    result.ok = !hasErrors(result.diagnostics);
    return result;
}

}  // namespace stvcc::adapters::editor
