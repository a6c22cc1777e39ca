// Reading a written graph back before a parse method answers it.
#include "stvcc/server/GraphProof.h"

#include <set>
#include <utility>

#include "stvcc/adapters/editor/EditorGraphDocument.h"
#include "stvcc/adapters/editor/FlowGraphConverter.h"
#include "stvcc/adapters/verification/ImageComparison.h"
#include "stvcc/adapters/verification/ProgramImage.h"
#include "stvcc/json/DocumentReader.h"

namespace stvcc::server {

namespace {

using adapters::verification::IMAGE_END;

Diagnostic refusal(std::string_view documentName, const std::string& what, const std::string& reason) {
    return Diagnostic(Severity::Error, diagCode(GRAPH_READ_BACK_CODE),
                      std::string(documentName) + " does not reproduce " + what + ": " + reason,
                      DiagnosticCategory::Editor);
}

std::string chainText(const ast::Program& program, std::size_t page, std::size_t chain) {
    const ast::Page& owner = program.pages.at(page);
    std::string text = "chain '" + owner.chains.at(chain).name + "'";
    if (!owner.name.empty()) text += " on page '" + owner.name + "'";
    return text;
}

// The reader's first error, or its first word when it gave none.
std::string firstError(const Diagnostics& diagnostics) {
    for (const Diagnostic& diagnostic : diagnostics) {
        if (diagnostic.severity == Severity::Error) return diagnostic.message;
    }
    return diagnostics.empty() ? "the document does not read" : diagnostics.front().message;
}

}  // namespace

namespace {

// Every difference worded: the two images built and compared.
Diagnostics wordedRefusals(const ast::Program& program, std::string_view documentName, ast::Program&& written,
                           const schema::Schema& schema) {
    const std::string whole = "the program";
    const auto reference = adapters::verification::buildProgramImage(program, schema);
    // A program with no image of its own has nothing a graph could be held against; its print
    // refuses it the same way.
    if (!reference.isOk()) return {refusal(documentName, whole, reference.error())};
    const auto image = adapters::verification::buildProgramImage(std::move(written), schema);
    if (!image.isOk()) return {refusal(documentName, whole, image.error())};

    Diagnostics refusals;
    std::set<std::pair<std::size_t, std::size_t>> named;
    for (const auto& mismatch : adapters::verification::compareImages(reference.value(), image.value())) {
        if (mismatch.page == IMAGE_END) {
            refusals.push_back(refusal(documentName, whole, mismatch.text));
        } else if (named.insert({mismatch.page, mismatch.chain}).second) {
            refusals.push_back(refusal(documentName, chainText(program, mismatch.page, mismatch.chain), mismatch.text));
        }
    }
    return refusals;
}

}  // namespace

Diagnostics proveWrittenGraph(ast::Program&& program, GraphDocument document, const std::string& graphText,
                              const schema::Schema& schema,
                              const std::function<std::optional<ast::Program>()>& programAgain) {
    const std::string_view documentName = document == GraphDocument::Editor ? adapters::editor::EDITOR_GRAPH_DOCUMENT
                                                                            : adapters::editor::FLOW_GRAPH_DOCUMENT;
    const std::string whole = "the program";
    json::ReadResult text = json::readDocument(graphText);
    if (text.outcome != json::ReadResult::Outcome::Read) return {refusal(documentName, whole, text.problem)};
    adapters::editor::FromFlowGraphResult read = readGraphDocument(document, text.document.root(), schema);
    if (!read.ok) return {refusal(documentName, whole, firstError(read.diagnostics))};
    // The digests decide; only a difference (or a program without one) builds the images that word it.
    // Both programs are given up to their digests, so neither is copied to resolve its names.
    const auto reference = adapters::verification::buildImageDigest(std::move(program), schema);
    if (reference.isOk()) {
        const auto digest = adapters::verification::buildImageDigest(std::move(read.program), schema);
        if (digest.isOk() && adapters::verification::sameImage(reference.value(), digest.value())) return {};
        // Reading is deterministic.
        read = readGraphDocument(document, text.document.root(), schema);
    }
    const std::optional<ast::Program> again = programAgain();
    if (!again) return {refusal(documentName, whole, "the program does not read again")};
    return wordedRefusals(*again, documentName, std::move(read.program), schema);
}

}  // namespace stvcc::server
