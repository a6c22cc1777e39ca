// Editor-graph document to program: declarations, pages and chains, steps through the step import.
#include <string_view>
#include <unordered_set>
#include <utility>

#include "stvcc/adapters/editor/DocumentInput.h"
#include "stvcc/adapters/editor/EditorGraphConverter.h"
#include "stvcc/adapters/editor/EditorGraphDocument.h"
#include "stvcc/adapters/editor/FloatFields.h"
#include "stvcc/adapters/editor/ListReferenceKinds.h"
#include "stvcc/adapters/editor/ReferenceHints.h"
#include "stvcc/adapters/editor/StepImport.h"
#include "stvcc/schema/SchemaLoader.h"

namespace stvcc::adapters::editor {
namespace {

// The member, or `fallback` when absent; an absent list is given as an empty object, which walks as
// an empty list.
json::Value memberOr(const json::Value& object, std::string_view key, const json::Value& fallback) {
    return findMember(object, key).value_or(fallback);
}

// An element of a list as the document walks it, with what its path adds to the list's, kept as
// parts until a path is reported: "[index]" in an array, ".key" in an object, nothing for a
// single value.
struct ListStep {
    json::Value element;
    // Set for an Element step alone; the other two kinds leave it 0 and put nothing from it in the
    // path.
    std::size_t index = 0;
    // A view rather than a copy, so the member's key text has to outlive the step.
    std::string_view key;
    enum class Kind { Element, Member, Whole } kind = Kind::Whole;

    // Appends in place, so a caller can build one string across several nested lists: index 2 adds
    // "[2]", key "a" adds ".a", and a Whole step leaves the text as it is.
    void appendPath(std::string& to) const {
        if (kind == Kind::Element) {
            to += '[';
            to += std::to_string(index);
            to += ']';
        } else if (kind == Kind::Member) {
            to += '.';
            to += key;
        }
    }
};

// Takes a list apart by the same cases and in the same order as forEachListElement, but into a
// vector, so that collectStepIds can stop in the middle of a list, walk a nested one and come
// back. A change to how one of the two walks a list has to be made in the other as well.
std::vector<ListStep> elementSteps(const json::Value& list) {
    std::vector<ListStep> elements;
    if (list.isArray()) {
        elements.reserve(list.size());
        for (const json::Value element : list.elements()) {
            // The size is taken before the element is added, so it equals the element's own
            // position: the first gets 0, the second 1.
            elements.push_back({element, elements.size(), {}, ListStep::Kind::Element});
        }
    } else if (list.isObject()) {
        for (const json::Member& member : list.sortedMembers()) {
            elements.push_back({member.value, 0, member.key, ListStep::Kind::Member});
        }
    } else if (!list.isNull()) {
        elements.push_back({list, 0, {}, ListStep::Kind::Whole});
    }
    return elements;
}

// Placement ids seen so far: views into the document, which outlives the walk.
using SeenIds = std::unordered_set<std::string_view>;

// Every non-empty placement id of the step elements, at any depth of branches and loop bodies,
// into `seen`, or into `repeats` when seen before. Walks with an explicit stack, and builds an
// element's path only for an error: a document may nest far deeper than the step import accepts.
void collectStepIds(const json::Value& elements, SeenIds& seen, std::vector<std::string>& repeats,
                    const JsonPath& path) {
    struct Frame {
        std::string_view into;  // what the path adds from the enclosing element to this list
        std::vector<ListStep> elements;
        // Index of the element to visit next; the list is finished once it equals the number of
        // elements.
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back({{}, elementSteps(elements)});
    auto currentPath = [&] {
        std::string at = path.text();
        for (const Frame& frame : stack) {
            at += frame.into;
            frame.elements[frame.next - 1].appendPath(at);
        }
        return at;
    };
    while (!stack.empty()) {
        // This reference is good only until the pushes at the end of the loop body, which may move
        // the frames to new storage. Nothing may use it after the first of them.
        Frame& frame = stack.back();
        if (frame.next == frame.elements.size()) {
            stack.pop_back();
            continue;
        }
        // Advancing before the branches are pushed means that the walk goes on with the following
        // element once they are done. The element is held by value because its frame may move in
        // the meantime.
        const json::Value element = frame.elements[frame.next++].element;
        // An element that is not an object has no placement id and no branches to offer, so this
        // pass steps over it without an error.
        if (!element.isObject()) continue;
        const ElementMembers members(element);
        const std::optional<json::Value> id = members.xui ? findMember(*members.xui, "id") : std::nullopt;
        if (id) {
            if (!id->isString()) throw DocumentShapeError(currentPath() + ".x-ui.id", "must be a string");
            const std::string_view text = id->string();
            // insert() reports false for an id that is already in the set. The first use is
            // therefore silent and each later one adds an entry: an id used three times gives two.
            // Empty ids are left out and may occur any number of times.
            if (!text.empty() && !seen.insert(text).second) repeats.emplace_back(text);
        }
        // Pushed in reverse so that "then" is walked first, then "else", then the loop's body.
        const std::optional<json::Value> body = members.loop ? findMember(*members.loop, "body") : std::nullopt;
        if (body) stack.push_back({".loop.body", elementSteps(*body)});
        if (members.elseBranch) stack.push_back({".else", elementSteps(*members.elseBranch)});
        if (members.thenBranch) stack.push_back({".then", elementSteps(*members.thenBranch)});
    }
}

// Reads one document into the result it is given. read() is the entry point: it checks the
// placement ids and the version, then fills the program page by page through readChain. It stops
// early in two ways. A value of the wrong shape throws DocumentShapeError, which
// fromEditorGraphDocument catches; a refused version or configuration adds its diagnostic and
// returns without setting ok.
class EditorGraphReader {
public:
    // The schema, the anchors and the result are kept by reference, so all three must outlive the
    // reader.
    EditorGraphReader(const schema::Schema& schema, const std::vector<std::string>& anchors, FromFlowGraphResult& result)
        : m_schema(schema), m_anchors(anchors), m_result(result), m_numberFields(schema) {}

    void read(const json::Value& root) {
        requireObject(root, "");
        // A missing "program" stands in as an empty object for now, so that the id and version
        // checks can run first; its absence is refused after them.
        const json::Value programJson = memberOr(root, "program", json::emptyObject());
        requireObject(programJson, "program");

        // Runs ahead of the version check, so a document of another version still gets its
        // warnings about repeated ids, and an id that is not a string is reported instead of the
        // version.
        reportRepeatedIds(programJson);

        const std::optional<json::Value> versionJson = root.find("version");
        // A document without "version" counts as version 0 and is refused like any other mismatch,
        // with the message "Unsupported EditorGraph version: 0 (expected 1)".
        const std::int32_t version = versionJson ? readInt32Key(*versionJson, "version") : 0;
        if (version != EDITOR_GRAPH_VERSION) {
            Diagnostic unsupported(Severity::Error, UNSUPPORTED_VERSION_CODE,
                                   "Unsupported EditorGraph version: " + std::to_string(version) + " (expected 1)",
                                   DiagnosticCategory::Editor);
            unsupported.path = "version";
            m_result.diagnostics.push_back(std::move(unsupported));
            return;
        }
        // A document without its program is no program, not an empty one.
        if (!root.find("program")) throw DocumentShapeError({}, "'program' is required");

        ast::Program& program = m_result.program;
        // The last argument is the path of the object being read, as in the other stringOr calls
        // here, not a fallback name.
        program.name = stringOr(programJson, "name", "program");
        const std::optional<json::Value> programVersion = programJson.find("version");
        program.version = programVersion ? readInt32Key(*programVersion, "program.version") : DEFAULT_PROGRAM_VERSION;
        const std::optional<json::Value> meta = programJson.find("meta");
        // A "meta" that is not an object is passed over without an error. When the declarations
        // are refused, the diagnostic is already in the result, so returning with ok unset is
        // enough.
        if (meta && meta->isObject() &&
            !readMetaDeclarations(*meta, "program.meta", program, m_result.diagnostics)) {
            return;
        }

        const JsonPath pagesPath("program.pages");
        // Pages and chains may each be an array or an object. An array gives paths such as
        // program.pages[0]; an object with the keys "b" and "a" is read as program.pages.a, then
        // program.pages.b, whatever order they were written in.
        forEachListElement(memberOr(programJson, "pages", json::emptyObject()), pagesPath,
                           [&](const json::Value& pageJson, const JsonPath& pagePath) {
                               requireObject(pageJson, pagePath);
                               ast::Page page;
                               page.name = stringOr(pageJson, "name", pagePath);
                               const JsonPath chainsPath = pagePath.member("chains");
                               forEachListElement(memberOr(pageJson, "chains", json::emptyObject()), chainsPath,
                                                  [&](const json::Value& chainJson, const JsonPath& chainPath) {
                                                      page.chains.push_back(readChain(chainJson, chainPath));
                                                  });
                               program.pages.push_back(std::move(page));
                           });
        // Works on the whole program, so it comes after the declarations and every chain have been
        // read.
        restoreListReferenceKinds(program, m_schema);
        // Set as the last step, so neither an exception nor an early return can leave a half-read
        // program marked as good.
        m_result.ok = true;
    }

private:
    // Placement ids of triggers and steps must be unique; each repeat is one warning.
    void reportRepeatedIds(const json::Value& programJson) {
        // One set serves the whole program, so an id shared by a trigger on one page and a step on
        // another counts as a repeat.
        SeenIds seen;
        std::vector<std::string> repeats;
        const JsonPath pagesPath("program.pages");
        forEachListElement(memberOr(programJson, "pages", json::emptyObject()), pagesPath,
                           [&](const json::Value& pageJson, const JsonPath& pagePath) {
            // Pages and chains of the wrong type are skipped here because the main pass refuses
            // them through requireObject, once the version has been accepted.
            if (!pageJson.isObject()) return;
            const JsonPath chainsPath = pagePath.member("chains");
            forEachListElement(memberOr(pageJson, "chains", json::emptyObject()), chainsPath,
                               [&](const json::Value& chainJson, const JsonPath& chainPath) {
                if (!chainJson.isObject()) return;
                const std::optional<json::Value> trigger = chainJson.find("trigger");
                const std::optional<json::Value> xui = trigger ? findMember(*trigger, "x-ui") : std::nullopt;
                if (const std::optional<json::Value> id = xui ? findMember(*xui, "id") : std::nullopt) {
                    if (!id->isString()) throw DocumentShapeError(chainPath.text() + ".trigger.x-ui.id", "must be a string");
                    const std::string_view text = id->string();
                    if (!text.empty() && !seen.insert(text).second) repeats.emplace_back(text);
                }
                if (const std::optional<json::Value> steps = chainJson.find("steps")) {
                    collectStepIds(*steps, seen, repeats, chainPath.member("steps"));
                }
            });
        });
        // Reported after the walk, so a shape error thrown during it leaves none of these warnings
        // behind. As warnings they do not make the import fail: hasError looks for errors alone.
        for (const std::string& id : repeats) {
            m_result.diagnostics.emplace_back(Severity::Warning, DUPLICATE_PLACEMENT_ID_CODE,
                                              "Duplicate x-ui.id: \"" + id + "\"", DiagnosticCategory::Editor);
        }
    }

    // Builds one chain from its trigger, steps and edges. Each of the three may be absent, but the
    // chain itself and a trigger that is present must be objects.
    ast::Chain readChain(const json::Value& chainJson, const JsonPath& path) {
        requireObject(chainJson, path);
        ast::Chain chain;
        chain.name = stringOr(chainJson, "name", path);
        if (const std::optional<json::Value> trigger = chainJson.find("trigger")) {
            const JsonPath triggerPath = path.member("trigger");
            requireObject(*trigger, triggerPath);
            chain.trigger.event = stringOr(*trigger, "event", triggerPath);
            chain.trigger.ui = parseXui(*trigger, triggerPath);
            // The event has to be read before this, since the number fields of the parameters are
            // looked up by it.
            readTriggerParams(*trigger, chain.trigger.params, triggerNumberFields(m_schema, chain.trigger.event),
                              triggerPath);
            // Comes after the parameters because it is handed the map they were read into.
            readHints(*trigger, chain.trigger.params, triggerPath);
        }
        const json::Value steps = memberOr(chainJson, "steps", json::emptyObject());
        // The counter and the label tracker are local, so each chain starts afresh and nothing
        // carries over from the chain before it.
        int loopCounter = 0;
        LabelTracker tracker;
        // The tracker gets the chain's complete step list before the first step is converted.
        seedDocumentLabels(steps, tracker);
        convertEditorStepsImpl(steps, chain.steps, m_result.diagnostics, loopCounter, tracker, nullptr, m_anchors, m_schema,
                               path.member("steps"), &m_numberFields);
        const std::optional<json::Value> edges = chainJson.find("edges");
        // Unlike pages and chains, edges are read from an array alone; an object or a single value
        // under this key is ignored.
        if (edges && edges->isArray()) {
            const JsonPath edgesPath = path.member("edges");
            std::size_t index = 0;
            for (const json::Value edgeJson : edges->elements()) {
                const JsonPath edgePath = edgesPath.element(index++);
                requireObject(edgeJson, edgePath);
                ast::EditorChainEdge edge;
                edge.source = stringOr(edgeJson, "source", edgePath);
                edge.target = stringOr(edgeJson, "target", edgePath);
                const std::string_view kind = stringViewOr(edgeJson, "kind", edgePath);
                // "then" becomes 1 and "else" becomes 2; any other text, such as "next", becomes 0
                // without a diagnostic.
                edge.kind = kind == "then" ? 1 : kind == "else" ? 2 : 0;
                chain.edges.push_back(std::move(edge));
            }
        }
        return chain;
    }

    const schema::Schema& m_schema;
    const std::vector<std::string>& m_anchors;
    FromFlowGraphResult& m_result;
    // Made once per reader and lent by address to the step conversion of each chain.
    BlockNumberFields m_numberFields;
};

bool hasError(const std::vector<Diagnostic>& diagnostics) {
    for (const auto& diagnostic : diagnostics) {
        if (diagnostic.severity == Severity::Error) return true;
    }
    return false;
}

}  // namespace

FromFlowGraphResult EditorGraphConverter::fromEditorGraph(const std::string& text) const {
    // Loaded once per process and only read afterwards; a failed load is answered the same way
    // on every call.
    static const Result<schema::Schema, std::vector<Diagnostic>> builtIn =
        SchemaLoader().loadBuiltIn();
    if (!builtIn.isOk()) {
        FromFlowGraphResult result;
        // A copy, since the static result stays in place to answer later calls.
        result.diagnostics = builtIn.error();
        return result;
    }
    return fromEditorGraph(text, builtIn.value());
}

FromFlowGraphResult EditorGraphConverter::fromEditorGraph(const std::string& text, const schema::Schema& schema) const {
    FromFlowGraphResult result;
    const auto document = readDocumentText(text, EDITOR_GRAPH_DOCUMENT, result.diagnostics);
    if (!document) return result;
    // The parsed document stays alive until this call returns, which the reader needs: the
    // placement ids it collects are views into it.
    return fromEditorGraphDocument(document->root(), schema);
}

FromFlowGraphResult EditorGraphConverter::fromEditorGraphDocument(const json::Value& document,
                                                                  const schema::Schema& schema) const {
    FromFlowGraphResult result;
    try {
        // The reader writes straight into the local result, so diagnostics added before an
        // exception are still there in the handler.
        EditorGraphReader(schema, m_availableAnchorBlocks, result).read(document);
    } catch (const DocumentShapeError& error) {
        // A value of the wrong shape stops the reading: what was read so far is not a program.
        result.program = ast::Program();
        // Added behind whatever was reported earlier, such as warnings about repeated ids, which
        // are kept although the program is cleared.
        result.diagnostics.push_back(shapeDiagnostic(error, EDITOR_GRAPH_DOCUMENT));
        result.ok = false;
        return result;
    }
    // Reading can run to its end and still have collected errors. In that case ok turns false
    // while the program stays in the result.
    result.ok = result.ok && !hasError(result.diagnostics);
    return result;
}

}  // namespace stvcc::adapters::editor
