#include <set>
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

using Json = nlohmann::json;
using Located = std::pair<const Json*, std::string>;

// The elements of a list as the document walks it, each with its path.
std::vector<Located> listElements(const Json& list, const std::string& path) {
    std::vector<Located> elements;
    forEachListElement(list, path, [&](const Json& element, const std::string& at) { elements.emplace_back(&element, at); });
    return elements;
}

const Json& memberOr(const Json& object, const char* key, const Json& fallback) {
    const Json* member = findMember(object, key);
    return member != nullptr ? *member : fallback;
}

// The elements of a list as the document walks it, each with what its path adds to the list's:
// "[i]" in an array, ".key" in an object, nothing for a single value.
std::vector<Located> elementSteps(const Json& list) {
    std::vector<Located> elements;
    if (list.is_array()) {
        for (std::size_t i = 0; i < list.size(); ++i) elements.emplace_back(&list[i], "[" + std::to_string(i) + "]");
    } else if (list.is_object()) {
        for (const auto& [key, member] : list.items()) elements.emplace_back(&member, "." + key);
    } else if (!list.is_null()) {
        elements.emplace_back(&list, "");
    }
    return elements;
}

// Every non-empty placement id of the step elements, at any depth of branches and loop bodies,
// into `seen`, or into `repeats` when seen before. Walks with an explicit stack, and builds an
// element's path only for an error: a document may nest far deeper than the step import accepts.
void collectStepIds(const Json& elements, std::set<std::string>& seen, std::vector<std::string>& repeats,
                    const std::string& path) {
    struct Frame {
        std::string into;  // what the path adds from the enclosing element to this list
        std::vector<Located> elements;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back({path, elementSteps(elements)});
    auto currentPath = [&] {
        std::string at;
        for (const Frame& frame : stack) at += frame.into + frame.elements[frame.next - 1].second;
        return at;
    };
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.elements.size()) {
            stack.pop_back();
            continue;
        }
        const Json* element = frame.elements[frame.next++].first;
        if (!element->is_object()) continue;
        const Json* xui = findMember(*element, "x-ui");
        if (xui != nullptr && xui->is_object() && xui->contains("id")) {
            const Json& id = (*xui)["id"];
            if (!id.is_string()) throw DocumentShapeError(currentPath() + ".x-ui.id", "must be a string");
            const std::string& text = id.get_ref<const std::string&>();
            if (!text.empty() && !seen.insert(text).second) repeats.push_back(text);
        }
        // Pushed in reverse so that "then" is walked first, then "else", then the loop's body.
        const Json* loop = findMember(*element, "loop");
        const Json* body = loop != nullptr ? findMember(*loop, "body") : nullptr;
        if (body != nullptr) stack.push_back({".loop.body", elementSteps(*body)});
        for (const char* key : {"else", "then"}) {
            if (const Json* branch = findMember(*element, key)) stack.push_back({std::string(".") + key, elementSteps(*branch)});
        }
    }
}

class EditorGraphReader {
public:
    EditorGraphReader(const schema::Schema& schema, const std::vector<std::string>& anchors, FromFlowGraphResult& result)
        : m_schema(schema), m_anchors(anchors), m_result(result) {}

    void read(const Json& root) {
        requireObject(root, "");
        const Json emptyObject = Json::object();
        const Json emptyArray = Json::array();
        const Json& programJson = memberOr(root, "program", emptyObject);
        requireObject(programJson, "program");

        reportRepeatedIds(programJson, emptyArray);

        const Json* versionJson = findMember(root, "version");
        const std::int32_t version = versionJson != nullptr ? readInt32Key(*versionJson, "version") : 0;
        if (version != EDITOR_GRAPH_VERSION) {
            m_result.diagnostics.emplace_back(
                Severity::Error, UNSUPPORTED_VERSION_CODE,
                "Unsupported EditorGraph version: " + std::to_string(version) + " (expected 1)", DiagnosticCategory::Editor);
            return;
        }

        ast::Program& program = m_result.program;
        program.name = stringOr(programJson, "name", "program");
        const Json* programVersion = findMember(programJson, "version");
        program.version = programVersion != nullptr ? readInt32Key(*programVersion, "program.version") : DEFAULT_PROGRAM_VERSION;
        const Json* meta = findMember(programJson, "meta");
        if (meta != nullptr && meta->is_object() &&
            !readMetaDeclarations(*meta, "program.meta", program, m_result.diagnostics)) {
            return;
        }

        for (const auto& [pageJson, pagePath] : listElements(memberOr(programJson, "pages", emptyArray), "program.pages")) {
            requireObject(*pageJson, pagePath);
            ast::Page page;
            page.name = stringOr(*pageJson, "name", pagePath);
            const std::string chainsPath = memberPath(pagePath, "chains");
            for (const auto& [chainJson, chainPath] : listElements(memberOr(*pageJson, "chains", emptyArray), chainsPath)) {
                page.chains.push_back(readChain(*chainJson, chainPath, emptyArray));
            }
            program.pages.push_back(std::move(page));
        }
        restoreListReferenceKinds(program, m_schema);
        m_result.ok = true;
    }

private:
    // Placement ids of triggers and steps must be unique; each repeat is one warning.
    void reportRepeatedIds(const Json& programJson, const Json& emptyArray) {
        std::set<std::string> seen;
        std::vector<std::string> repeats;
        for (const auto& [pageJson, pagePath] : listElements(memberOr(programJson, "pages", emptyArray), "program.pages")) {
            if (!pageJson->is_object()) continue;
            const std::string chainsPath = memberPath(pagePath, "chains");
            for (const auto& [chainJson, chainPath] : listElements(memberOr(*pageJson, "chains", emptyArray), chainsPath)) {
                if (!chainJson->is_object()) continue;
                const Json* trigger = findMember(*chainJson, "trigger");
                const Json* xui = trigger != nullptr ? findMember(*trigger, "x-ui") : nullptr;
                if (xui != nullptr && xui->is_object() && xui->contains("id")) {
                    const std::string id = stringOr(*xui, "id", memberPath(memberPath(chainPath, "trigger"), "x-ui"));
                    if (!id.empty() && !seen.insert(id).second) repeats.push_back(id);
                }
                if (const Json* steps = findMember(*chainJson, "steps")) {
                    collectStepIds(*steps, seen, repeats, memberPath(chainPath, "steps"));
                }
            }
        }
        for (const std::string& id : repeats) {
            m_result.diagnostics.emplace_back(Severity::Warning, DUPLICATE_PLACEMENT_ID_CODE,
                                              "Duplicate x-ui.id: \"" + id + "\"", DiagnosticCategory::Editor);
        }
    }

    ast::Chain readChain(const Json& chainJson, const std::string& path, const Json& emptyArray) {
        requireObject(chainJson, path);
        ast::Chain chain;
        chain.name = stringOr(chainJson, "name", path);
        if (const Json* trigger = findMember(chainJson, "trigger")) {
            const std::string triggerPath = memberPath(path, "trigger");
            requireObject(*trigger, triggerPath);
            chain.trigger.event = stringOr(*trigger, "event", triggerPath);
            chain.trigger.ui = parseXui(*trigger, triggerPath);
            readTriggerParams(*trigger, chain.trigger.params, triggerNumberFields(m_schema, chain.trigger.event));
            readReferenceHints(*trigger, chain.trigger.params, triggerPath);
        }
        const Json& steps = memberOr(chainJson, "steps", emptyArray);
        int loopCounter = 0;
        LabelTracker tracker;
        seedDocumentLabels(steps, tracker);
        convertEditorStepsImpl(steps, chain.steps, m_result.diagnostics, loopCounter, tracker, nullptr, m_anchors, m_schema,
                               memberPath(path, "steps"));
        const Json* edges = findMember(chainJson, "edges");
        if (edges != nullptr && edges->is_array()) {
            const std::string edgesPath = memberPath(path, "edges");
            for (std::size_t i = 0; i < edges->size(); ++i) {
                const Json& edgeJson = (*edges)[i];
                const std::string edgePath = elementPath(edgesPath, i);
                requireObject(edgeJson, edgePath);
                ast::EditorChainEdge edge;
                edge.source = stringOr(edgeJson, "source", edgePath);
                edge.target = stringOr(edgeJson, "target", edgePath);
                const std::string kind = stringOr(edgeJson, "kind", edgePath);
                edge.kind = kind == "then" ? 1 : kind == "else" ? 2 : 0;
                chain.edges.push_back(std::move(edge));
            }
        }
        return chain;
    }

    const schema::Schema& m_schema;
    const std::vector<std::string>& m_anchors;
    FromFlowGraphResult& m_result;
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
        result.diagnostics = builtIn.error();
        return result;
    }
    return fromEditorGraph(text, builtIn.value());
}

FromFlowGraphResult EditorGraphConverter::fromEditorGraph(const std::string& text, const schema::Schema& schema) const {
    FromFlowGraphResult result;
    const auto root = parseDocument(text, EDITOR_GRAPH_DOCUMENT, result.diagnostics);
    if (!root) return result;
    return fromEditorGraphDocument(*root, schema);
}

FromFlowGraphResult EditorGraphConverter::fromEditorGraphDocument(const nlohmann::json& document,
                                                                  const schema::Schema& schema) const {
    FromFlowGraphResult result;
    try {
        EditorGraphReader(schema, m_availableAnchorBlocks, result).read(document);
    } catch (const DocumentShapeError& error) {
        // A value of the wrong shape stops the reading: what was read so far is not a program.
        result.program = ast::Program();
        result.diagnostics.push_back(shapeDiagnostic(error, EDITOR_GRAPH_DOCUMENT));
        result.ok = false;
        return result;
    }
    result.ok = result.ok && !hasError(result.diagnostics);
    return result;
}

}  // namespace stvcc::adapters::editor
