// Printing a program as program text that is proven by reading it back to the same image.
#include "stvcc/twc/printer/VerifiedPrint.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "stvcc/adapters/verification/ImageComparison.h"
#include "stvcc/adapters/verification/ProgramImage.h"
#include "stvcc/twc/TwcParser.h"
#include "stvcc/twc/printer/TwcPrinter.h"

namespace stvcc::twc {

namespace {

using adapters::verification::ImageDigest;
using adapters::verification::ImageMismatch;
using adapters::verification::ProgramImage;
using ChainKey = TwcPrinter::ChainKey;
using ChainPrint = TwcPrinter::ChainPrint;

// One print of the program and what reading it back showed.
struct Attempt {
    std::string text;
    std::vector<ChainPrint> chainPrints;
    Diagnostics diagnostics;
    std::optional<std::string> failure;
    std::vector<ImageMismatch> mismatches;
};

Attempt printAttempt(const TwcPrinter& printer, const ast::Program& program) {
    Attempt attempt;
    attempt.text = printer.print(program, {});
    attempt.chainPrints = std::move(printer.chainPrints);
    attempt.diagnostics = printer.diagnostics;
    return attempt;
}

// The program's own image: its digest, made from the chains the first print lowers, and the
// image itself only once a difference has to be worded.
class Reference {
public:
    Reference(const ast::Program& program, const schema::Schema& schema) : m_program(program), m_schema(schema) {}

    void setDigest(Result<ImageDigest, std::string>&& digest) {
        if (digest.isOk()) m_digest = std::move(digest).value();
    }
    const ImageDigest* digest() const { return m_digest ? &*m_digest : nullptr; }

    // Built once, from the program as a whole: the image the digest stands for, with the same error.
    const Result<ProgramImage, std::string>& image() {
        if (!m_image) m_image.emplace(adapters::verification::buildProgramImage(m_program, m_schema));
        return *m_image;
    }

private:
    const ast::Program& m_program;
    const schema::Schema& m_schema;
    std::optional<ImageDigest> m_digest;
    std::optional<Result<ProgramImage, std::string>> m_image;
};

// The text read back, or why it does not read.
Result<ast::Program, std::string> reread(const std::string& text, const schema::Schema& schema) {
    // No file reader: an import keeps its path and nothing is read.
    auto reread = TwcParser().parse(text, schema, nullptr, "");
    if (reread.isOk()) return Result<ast::Program, std::string>::ok(std::move(reread).value());
    const Diagnostics& problems = reread.error();
    std::string reason = problems.empty() ? "no diagnostic" : problems.front().message;
    for (const Diagnostic& problem : problems) {
        if (problem.severity == Severity::Error) {
            reason = problem.message;
            break;
        }
    }
    return Result<ast::Program, std::string>::fail("the printed text does not parse: " + reason);
}

// Proves the attempt's text: the digests of the two images first, and only where they differ (or
// either has none) the two images, which word every difference.
void checkAttempt(Attempt& attempt, const schema::Schema& schema, Reference& reference,
                  const VerifiedPrintHooks& hooks, int number) {
    if (hooks.onAttempt) hooks.onAttempt(attempt.text, number);
    auto program = reread(attempt.text, schema);
    if (!program.isOk()) {
        attempt.failure = program.error();
        return;
    }
    if (const ImageDigest* own = reference.digest()) {
        const auto digest = adapters::verification::buildImageDigest(std::move(program).value(), schema);
        if (digest.isOk() && adapters::verification::sameImage(*own, digest.value())) return;
        // The program was given up to its digest; parsing is deterministic.
        program = reread(attempt.text, schema);
    }
    const auto image = adapters::verification::buildProgramImage(std::move(program).value(), schema);
    if (!image.isOk()) {
        attempt.failure = "the printed text has no program image: " + image.error();
        return;
    }
    const auto& own = reference.image();
    // The digest came from the same walk, so this holds whenever a digest was made at all.
    if (!own.isOk()) {
        attempt.failure = own.error();
        return;
    }
    attempt.mismatches = adapters::verification::compareImages(own.value(), image.value());
}

std::map<ChainKey, TwcFallback> ownReasons(const Attempt& attempt) {
    std::map<ChainKey, TwcFallback> reasons;
    for (const ChainPrint& record : attempt.chainPrints) {
        TwcFallback fallback;
        if (record.kind == ChainPrint::IRREDUCIBLE) {
            fallback.reason = "irreducible";
        } else if (record.kind == ChainPrint::UNREACHABLE) {
            fallback.reason = "unreachable";
        } else if (record.kind == ChainPrint::STRUCTURING_FAILED) {
            fallback.reason = "structuring_failed";
            fallback.detail = record.detail;
        } else {
            continue;
        }
        reasons.emplace(ChainKey{record.page, record.chain}, std::move(fallback));
    }
    return reasons;
}

Diagnostic fallbackWarning(const TwcFallback& fallback) {
    std::string message = "chain '" + fallback.chain + "'";
    if (!fallback.page.empty()) message += " on page '" + fallback.page + "'";
    message += " is printed with goto: ";
    int code = 702;
    if (fallback.reason == "irreducible") {
        code = 701;
        message += "its control flow is irreducible";
    } else if (fallback.reason == "unreachable") {
        code = 701;
        message += "it has unreachable actions";
    } else if (fallback.reason == "structuring_failed") {
        message += "the structurer failed (" + fallback.detail + ")";
    } else {
        message += "the structured text did not reproduce it (" + fallback.detail + ")";
    }
    return Diagnostic(Severity::Warning, diagCode(code), std::move(message), DiagnosticCategory::Editor);
}

VerifiedPrintResult verifiedResult(const ast::Program& program, Attempt&& attempt,
                                   const std::map<ChainKey, TwcFallback>& priorReasons,
                                   const std::map<ChainKey, std::string>& details) {
    VerifiedPrintResult result;
    result.verified = true;
    result.text = std::move(attempt.text);
    const auto own = ownReasons(attempt);
    for (const ChainPrint& record : attempt.chainPrints) {
        if (record.kind == ChainPrint::STRUCTURED) continue;
        const ChainKey key{record.page, record.chain};
        std::optional<TwcFallback> fallback;
        if (const auto found = own.find(key); found != own.end()) {
            fallback = found->second;
        } else if (const auto prior = priorReasons.find(key); prior != priorReasons.end()) {
            fallback = prior->second;
        } else if (const auto detail = details.find(key); detail != details.end()) {
            fallback = TwcFallback{{}, {}, "verification_failed", detail->second};
        }
        if (!fallback) continue;
        const ast::Page& page = program.pages.at(record.page);
        fallback->page = page.name;
        fallback->chain = page.chains.at(record.chain).name;
        result.fallbacks.push_back(std::move(*fallback));
    }
    result.fullyStructured = result.fallbacks.empty();
    for (const TwcFallback& fallback : result.fallbacks) result.diagnostics.push_back(fallbackWarning(fallback));
    return result;
}

VerifiedPrintResult unverified(const std::string& reason) {
    VerifiedPrintResult result;
    result.diagnostics.emplace_back(Severity::Error, diagCode(720),
                                    "printed TWC does not reproduce the program: " + reason,
                                    DiagnosticCategory::Editor);
    return result;
}

// The printer reported something the text cannot say: no proof is tried.
VerifiedPrintResult unproven(const Attempt& attempt) {
    VerifiedPrintResult result;
    result.text = attempt.text;
    result.diagnostics = attempt.diagnostics;
    return result;
}

}  // namespace

VerifiedPrintResult printVerifiedTwc(const ast::Program& program, const schema::Schema& schema,
                                     const VerifiedPrintHooks& hooks) {
    TwcPrinter printer(&schema, true);
    printer.onChain = hooks.onChain;
    printer.flowTrace = hooks.trace;

    // The program's own image digest is made from the chains the first print lowers: each chain
    // is lowered once for printing and proof, and only the printed text is lowered again.
    adapters::verification::ProgramImageBuilder referenceBuilder(program, schema,
                                                                 adapters::verification::ImageForm::Digest);
    printer.onLowered = [&referenceBuilder](const ChainKey& key, const ast::Chain& chain,
                                            const adapters::LoweredChain& lowered) {
        referenceBuilder.addLoweredChain(key.first, key.second, chain, lowered);
    };
    Attempt first = printAttempt(printer, program);
    printer.onLowered = nullptr;
    if (!first.diagnostics.empty()) return unproven(first);
    Reference reference(program, schema);
    reference.setDigest(referenceBuilder.finishDigest());
    if (reference.digest() == nullptr && !reference.image().isOk()) return unverified(reference.image().error());
    checkAttempt(first, schema, reference, hooks, 0);
    if (!first.failure && first.mismatches.empty()) return verifiedResult(program, std::move(first), {}, {});

    // Which chains the second attempt prints in goto form, and why.
    std::map<ChainKey, std::string> details;
    const bool everyChain = first.failure || std::any_of(first.mismatches.begin(), first.mismatches.end(),
                                                         [](const ImageMismatch& mismatch) {
                                                             return mismatch.page == adapters::verification::IMAGE_END;
                                                         });
    if (everyChain) {
        const std::string& reason = first.failure ? *first.failure : first.mismatches.front().text;
        for (const ChainPrint& record : first.chainPrints) details.emplace(ChainKey{record.page, record.chain}, reason);
    } else {
        for (const ImageMismatch& mismatch : first.mismatches) {
            details.emplace(ChainKey{mismatch.page, mismatch.chain}, mismatch.text);
        }
    }

    for (const auto& [key, detail] : details) printer.gotoChains.insert(key);
    Attempt second = printAttempt(printer, program);
    if (!second.diagnostics.empty()) return unproven(second);
    checkAttempt(second, schema, reference, hooks, 1);
    if (second.failure) return unverified(*second.failure);
    if (!second.mismatches.empty()) return unverified(second.mismatches.front().text);
    return verifiedResult(program, std::move(second), ownReasons(first), details);
}

}  // namespace stvcc::twc
