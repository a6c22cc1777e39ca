// Comparing two program images part by part and describing each difference and value as text.
#include "stvcc/adapters/verification/ImageComparison.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "stvcc/FloatLiteral.h"
#include "stvcc/json/JsonWriter.h"

namespace stvcc::adapters::verification {

namespace {

// A name as a JSON string: escapes show quotes, backslashes and control characters, and bytes
// that are not UTF-8 never stop the comparison.
std::string quoted(const std::string& text) {
    // For a three-character text the size is 5: the text and its two quotes, before an escape
    // makes it longer.
    json::JsonWriter writer(text.size() + 2);
    writer.string(text);
    return writer.take();
}

// IMAGE_END marks a slot or entry that leads to no action, so it reads as END instead of as a
// meaningless number.
std::string indexText(std::size_t index) { return index == IMAGE_END ? "END" : std::to_string(index); }

// A chain's entry: "none" when it has no entry node at all, else as indexText.
std::string entryText(const ImageChain& chain) { return chain.hasEntryNode ? indexText(chain.entry) : "none"; }

// An image keeps a type as the int cast from ast::VarType when it was built, so the cast back
// needs that same enum.
std::string typeName(int type) { return ast::varTypeText(static_cast<ast::VarType>(type)); }

// The numbers must follow the values of ast::RefKind, because ImageScope.cpp stores the kind as an
// int. After a renumbering of that enum this would still compile and name the wrong kinds.
const char* refKindName(int kind) {
    switch (kind) {
        case 0: return "global";
        case 1: return "const";
        case 2: return "localConst";
        case 3: return "script";
        default: return "unknown";
    }
}

// Collects mismatches in the order of the calls, which is the order the caller of compareImages
// sees. In each method `a` is the reference side and `b` the side held against it.
class Comparison {
public:
    std::vector<ImageMismatch> mismatches;

    // The default positions suit differences that concern no chain; compareChain and compareParams
    // pass real ones.
    void add(MismatchKind kind, std::string text, std::size_t page = IMAGE_END, std::size_t chain = IMAGE_END) {
        mismatches.push_back({kind, page, chain, std::move(text)});
    }

    // The first position where two order lists differ, an empty text standing for a missing entry.
    void compareOrder(const std::vector<std::string>& a, const std::vector<std::string>& b, const std::string& what) {
        // A named empty string keeps both arms of the conditionals below lvalues, so `left` and
        // `right` bind to the elements without copying them.
        static const std::string none;
        // Running to the longer length catches a missing tail: {x, y} against {x} is equal at 0
        // and differs at 1 as 'y' != ''.
        for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
            const std::string& left = i < a.size() ? a[i] : none;
            const std::string& right = i < b.size() ? b[i] : none;
            if (left != right) {
                add(MismatchKind::DeclarationOrder,
                    what + " order differs at " + std::to_string(i) + ": '" + left + "' != '" + right + "'");
                // One inserted entry shifts all the entries after it, so going on would report the
                // same cause again at later positions.
                return;
            }
        }
    }

    // Reports each name whose value differs or that only one side has, with "absent" for the other
    // side. It relies on both maps being sorted in the order that <= on the names gives.
    void compareParams(const ImageParams& a, const ImageParams& b,
                       const std::string& prefix, MismatchKind kind, std::size_t page, std::size_t chain) {
        // Both maps are sorted by name: one walk over the two meets every name in order.
        auto left = a.begin();
        auto right = b.begin();
        while (left != a.end() || right != b.end()) {
            // At least one flag is true in each round, so the walk always advances. For {x, z}
            // against {y, z}, x is taken from the left alone, y from the right alone, and z from
            // both in one round.
            const bool takeLeft = right == b.end() || (left != a.end() && left->first <= right->first);
            const bool takeRight = left == a.end() || (right != b.end() && right->first <= left->first);
            const std::string& name = takeLeft ? left->first : right->first;
            // The flags are tested first, since an iterator at its end, or one standing at a
            // different name, must not have its value compared.
            if (!takeLeft || !takeRight || !(left->second == right->second)) {
                add(kind,
                    prefix + "param '" + name + "': " + (takeLeft ? describe(left->second) : "absent") + " != " +
                        (takeRight ? describe(right->second) : "absent"),
                    page, chain);
            }
            if (takeLeft) ++left;
            if (takeRight) ++right;
        }
    }

    // Entries of one declaration map: missing, unexpected, or compared by `same`.
    template <typename Entry, typename Same>
    void compareDeclarations(const std::map<std::string, Entry>& a, const std::map<std::string, Entry>& b,
                             MismatchKind kind, const char* word, Same same) {
        // The union of both key sets gives one sorted order, so missing, unexpected and changed
        // entries are reported interleaved by identity and not by group.
        std::set<std::string> identities;
        for (const auto& [identity, entry] : a) identities.insert(identity);
        for (const auto& [identity, entry] : b) identities.insert(identity);
        for (const std::string& identity : identities) {
            const std::string label = std::string(word) + " '" + identity + "'";
            // Each identity came from at least one map, so when one lookup fails the other has
            // succeeded, and `same` gets two real entries.
            const auto left = a.find(identity);
            const auto right = b.find(identity);
            if (right == b.end()) {
                add(kind, label + " is missing");
            } else if (left == a.end()) {
                add(kind, label + " is unexpected");
            } else {
                same(label, left->second, right->second);
            }
        }
    }

    // Gives at most one mismatch: the checks run from the most telling difference to the least,
    // and the first that fits ends the method.
    void compareConfig(const std::optional<ast::ConfigDecl>& a, const std::optional<ast::ConfigDecl>& b) {
        if (a && !b) return add(MismatchKind::Config, "config section is lost");
        if (!a && b) return add(MismatchKind::Config, "config section appears");
        // Past the two tests above, both sides are present or both are absent, so testing `a`
        // alone is enough before both are dereferenced.
        if (!a || *a == *b) return;
        if (a->scriptId != b->scriptId) return add(MismatchKind::Config, "config scriptId differs");
        // Only the common prefix is walked here, so a changed parameter is named before a
        // different count is mentioned. With three parameters against the first two of them, the
        // loop finds nothing and the count check reports 2, not 3. The number in the text counts
        // from 1, unlike page and action numbers.
        for (std::size_t i = 0; i < std::min(a->params.size(), b->params.size()); ++i) {
            if (!(a->params[i] == b->params[i])) {
                return add(MismatchKind::Config, "config parameter " + std::to_string(i + 1) + " ('" +
                                                     a->params[i].symbol + "') differs");
            }
        }
        if (a->params.size() != b->params.size()) {
            return add(MismatchKind::Config, "config has " + std::to_string(b->params.size()) + " parameters, not " +
                                                 std::to_string(a->params.size()));
        }
        // With both end iterators given, std::equal also compares the lengths, so an added or
        // dropped tombstone counts as a difference.
        const bool sameTombstones = std::equal(
            a->tombstones.begin(), a->tombstones.end(), b->tombstones.begin(), b->tombstones.end(),
            [](const ast::Tombstone& x, const ast::Tombstone& y) { return x.id == y.id && x.rom == y.rom; });
        if (!sameTombstones) return add(MismatchKind::Config, "config tombstones differ");
        // Reached by elimination: the configs are unequal, yet all the checks above passed. A
        // field newly added to the equality of ast::ConfigDecl would be reported under this text
        // unless it gets a check of its own above.
        add(MismatchKind::Config, "config reserved ROM keys differ");
    }

    // False when the pages differ in number, name or chain count: chains are then not compared.
    bool comparePageLayout(const ProgramImage& a, const ProgramImage& b) {
        // The counts must agree before the loop, which indexes the pages of `b` by positions of
        // `a`.
        if (a.pages.size() != b.pages.size()) {
            add(MismatchKind::PageLayout,
                "page count " + std::to_string(a.pages.size()) + " != " + std::to_string(b.pages.size()));
            return false;
        }
        for (std::size_t p = 0; p < a.pages.size(); ++p) {
            const std::string label = "page " + std::to_string(p) + ": ";
            if (a.pages[p].name != b.pages[p].name) {
                add(MismatchKind::PageLayout,
                    label + "name " + quoted(a.pages[p].name) + " != " + quoted(b.pages[p].name));
                return false;
            }
            if (a.pages[p].chains.size() != b.pages[p].chains.size()) {
                add(MismatchKind::PageLayout, label + "chain count " + std::to_string(a.pages[p].chains.size()) +
                                                  " != " + std::to_string(b.pages[p].chains.size()));
                return false;
            }
        }
        // From here on each page and chain position of `a` exists in `b` too, which compareImages
        // depends on when it indexes both.
        return true;
    }

    // A differing name or trigger does not stop the comparison; a differing action count does, and
    // it also skips the entry check at the end.
    void compareChain(const ImageChain& a, const ImageChain& b, std::size_t p, std::size_t c) {
        if (a.name != b.name) {
            add(MismatchKind::ChainName, "chain name " + quoted(a.name) + " != " + quoted(b.name), p, c);
        }
        if (a.event != b.event) add(MismatchKind::Trigger, "trigger " + a.event + " != " + b.event, p, c);
        compareParams(a.triggerParams, b.triggerParams, "trigger ", MismatchKind::Trigger, p, c);
        // With unequal counts the numbers no longer pair the same actions: one action inserted
        // near the start would make nearly all later ones look changed.
        if (a.nodes.size() != b.nodes.size()) {
            add(MismatchKind::ActionCount,
                "action count " + std::to_string(a.nodes.size()) + " != " + std::to_string(b.nodes.size()), p, c);
            return;
        }
        // Actions are paired by number. ProgramImage.cpp numbers them in a walk from the entry
        // along their successors, so node ids play no part in the pairing.
        for (std::size_t i = 0; i < a.nodes.size(); ++i) {
            const ImageNode& left = a.nodes[i];
            const ImageNode& right = b.nodes[i];
            if (left.block != right.block) {
                add(MismatchKind::ActionBlock,
                    "action " + std::to_string(i) + ": block " + left.block + " != " + right.block, p, c);
            }
            // Equal parameters and successors give no mismatch: most actions need no texts.
            if (left.params == right.params && left.next == right.next) continue;
            // The block name comes from the left side, even when the check above has just reported
            // that the blocks differ.
            const std::string prefix = "action " + std::to_string(i) + " (" + left.block + "): ";
            compareParams(left.params, right.params, prefix, MismatchKind::ActionParams, p, c);
            // A slot that one side lacks reads as IMAGE_END: successors [3, 5] against [3] give a
            // single mismatch, "else -> 5 != END".
            for (std::size_t s = 0; s < std::max(left.next.size(), right.next.size()); ++s) {
                const std::size_t l = s < left.next.size() ? left.next[s] : IMAGE_END;
                const std::size_t r = s < right.next.size() ? right.next[s] : IMAGE_END;
                if (l == r) continue;
                // The left side decides the wording: two successors are the branches of a
                // conditional, one is the plain next action.
                const char* slot = left.next.size() == 2 ? (s == 0 ? "then" : "else") : "next";
                add(MismatchKind::ControlFlow,
                    prefix + slot + " -> " + indexText(l) + " != " + indexText(r), p, c);
            }
        }
        // An entry of IMAGE_END has two causes: the chain names no entry node, or its routing
        // steps lead off the chain. hasEntryNode tells them apart, so "none" against "END" is
        // reported although the indexes are equal.
        if (a.entry != b.entry || a.hasEntryNode != b.hasEntryNode) {
            add(MismatchKind::ControlFlow, "entry " + entryText(a) + " != " + entryText(b), p, c);
        }
    }
};

}  // namespace

// Serves display only: equality is decided on the values themselves, floats by their bits, and
// never on these texts.
std::string describe(const ImageValue& value) {
    switch (value.kind) {
        case ImageValue::Integer: return std::to_string(value.intValue);
        case ImageValue::Float: {
            std::string text = formatFloatLiteral(value.floatValue);
            // When no literal text comes back, the stream's default format with up to six
            // significant digits takes its place.
            if (text.empty()) {
                std::ostringstream out;
                out << value.floatValue;
                text = out.str();
            }
            return text + "f";
        }
        case ImageValue::String: return quoted(value.text);
        case ImageValue::Reference: return std::string(refKindName(value.refKind)) + ":" + value.text;
        case ImageValue::Lifted: return "lifted:" + value.text;
        case ImageValue::Unresolved: return "?" + value.text;
        case ImageValue::List: {
            std::string text = "[";
            // Items are described recursively, so nested lists keep their brackets, and an empty
            // list gives "[]".
            for (std::size_t i = 0; i < value.items.size(); ++i) {
                if (i != 0) text += ", ";
                text += describe(value.items[i]);
            }
            return text + "]";
        }
        default: return {};
    }
}

// The order of the steps below fixes the order of the report: program properties, declarations,
// numbering orders, then pages and chains.
std::vector<ImageMismatch> compareImages(const ProgramImage& a, const ProgramImage& b) {
    Comparison comparison;
    if (a.name != b.name) {
        comparison.add(MismatchKind::ProgramName, "program name " + quoted(a.name) + " != " + quoted(b.name));
    }
    // If `b` has no includes, `a` must have some, since the two differ, so the count in the first
    // text is at least 1.
    if (a.pawnIncludes != b.pawnIncludes) {
        comparison.add(MismatchKind::PawnIncludes,
                       b.pawnIncludes.empty() ? "pawn_includes cannot be written in TWC (" +
                                                    std::to_string(a.pawnIncludes.size()) + " entries)"
                                              : std::string("pawn_includes differ"));
    }
    comparison.compareConfig(a.config, b.config);

    // Reports a type difference without stopping the caller, so one declaration can give a second
    // mismatch for its value.
    auto sameTypes = [&](MismatchKind kind, const std::string& label, int left, int right) {
        if (left != right) comparison.add(kind, label + ": type " + typeName(left) + " != " + typeName(right));
    };
    // Declarations are matched by identity, so one whose identity changed shows up as one missing
    // and one unexpected global.
    comparison.compareDeclarations(
        a.globals, b.globals, MismatchKind::Global, "global",
        [&](const std::string& label, const ImageGlobal& left, const ImageGlobal& right) {
            sameTypes(MismatchKind::Global, label, left.type, right.type);
            // Two absent initial values are equal, while an absent one differs from any present
            // value, even zero.
            if (left.init == right.init) return;
            comparison.add(MismatchKind::Global, label + ": initial value " +
                                                     (left.init ? describe(*left.init) : "absent") + " != " +
                                                     (right.init ? describe(*right.init) : "absent"));
        });
    comparison.compareDeclarations(
        a.consts, b.consts, MismatchKind::Const, "const",
        [&](const std::string& label, const ImageConst& left, const ImageConst& right) {
            sameTypes(MismatchKind::Const, label, left.type, right.type);
            if (left.value == right.value) return;
            comparison.add(MismatchKind::Const,
                           label + ": value " + describe(left.value) + " != " + describe(right.value));
        });
    comparison.compareDeclarations(
        a.scripts, b.scripts, MismatchKind::Script, "script",
        [&](const std::string& label, const ImageScript& left, const ImageScript& right) {
            // A script with a file gets an empty source in its image, so the source comparison
            // only has an effect for two inline scripts.
            if (left.file != right.file) {
                comparison.add(MismatchKind::Script, label + ": file " + left.file.value_or("inline") + " != " +
                                                         right.file.value_or("inline"));
            } else if (left.source != right.source) {
                comparison.add(MismatchKind::Script, label + ": source differs");
            }
        });
    // The maps compared above are sorted by identity and cannot show how the declarations are
    // numbered, so the order lists are compared separately. An added or lost declaration can
    // therefore be reported here a second time.
    comparison.compareOrder(a.globalOrder, b.globalOrder, "global");
    comparison.compareOrder(a.constOrder, b.constOrder, "const");

    // Chains are indexed by the positions of `a` on both sides, which is valid only after the
    // layout check has returned true.
    if (comparison.comparePageLayout(a, b)) {
        for (std::size_t p = 0; p < a.pages.size(); ++p) {
            for (std::size_t c = 0; c < a.pages[p].chains.size(); ++c) {
                comparison.compareChain(a.pages[p].chains[c], b.pages[p].chains[c], p, c);
            }
        }
    }
    return comparison.mismatches;
}

}  // namespace stvcc::adapters::verification
