// Pruning unused declarations: what chains and scripts use, scripts' includes read as they are.
#include "stvcc/adapters/transformers/UnusedDeclarationsPass.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "stvcc/IdTable.h"
#include "stvcc/TextHash.h"
#include "stvcc/io/RegularFile.h"
#include "stvcc/schema/SchemaIndex.h"
#include "stvcc/text/PawnTextScan.h"

namespace stvcc::adapters::transformers {

namespace {

namespace fs = std::filesystem;
using namespace text::pawn_scan;

// Removes variables, constants and scripts that nothing in the program uses. prune builds a Usage
// that numbers the declared names, then feeds it the mandatory constants, the parameters of
// triggers and steps, and each script's code together with the files it includes. Parameter values
// mark names directly or through a constant's text, while script code marks them through accessor
// calls. Verdicts for all three lists are reached before the first removal, because Usage and the
// set of kept source names hold views into the declarations themselves.
constexpr std::array<std::string_view, 5> kAccessors = {"SetVar", "GetVar", "GetVarAddr", "GetStringVar",
                                                        "SetStringVar"};
// Tried in this order for each candidate path, with the bare name first, so an exact file name
// wins over one with an added suffix.
constexpr std::array<std::string_view, 5> kIncludeSuffixes = {"", ".i", ".inc", ".p", ".pawn"};

// Returns a view into the declaration, valid only while that declaration is neither moved nor
// changed.
std::string_view sourceNameOf(const auto& declaration) {
    return declaration.sourceName ? std::string_view(*declaration.sourceName) : std::string_view(declaration.name);
}

// The first argument of every accessor call such as `GetVar( speed )`; calls in comments count too.
std::vector<std::string> accessorArguments(std::string_view text) {
    std::vector<std::string> arguments;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Every accessor starts with G or S: trying all five at every byte was most of the scan.
        if (text[pos] != 'G' && text[pos] != 'S') {
            ++pos;
            continue;
        }
        std::size_t matchEnd = std::string_view::npos;
        for (std::string_view accessor : kAccessors) {
            if (!hasAt(text, pos, accessor)) {
                continue;
            }
            const std::size_t open = openParenAfter(text, pos + accessor.size());
            if (open == std::string_view::npos) {
                // One accessor can begin another: in `GetVarAddr(x)` the name `GetVar` matches but
                // no parenthesis follows it, so the longer names must still be tried.
                continue;
            }
            // The argument ends at the first comma or closing parenthesis, so `SetVar(speed, 5)`
            // gives `speed`.
            matchEnd = runUntil(text, open, ",)");
            arguments.push_back(trimBlanks(text.substr(open, matchEnd - open)));
            break;
        }
        // The scan resumes where the argument ended, or one byte on without a match. The max makes
        // sure the position moves forward even when the argument is empty.
        pos = matchEnd == std::string_view::npos ? pos + 1 : std::max(matchEnd, pos + 1);
    }
    return arguments;
}

// The name is stored with forward slashes. The flag decides whether the including file's own
// directory is searched.
struct IncludeDirective {
    std::string name;
    bool quoted = false;
};

// `#include "name"` and `#tryinclude <name>` at a line start; the closing mark may be either.
std::vector<IncludeDirective> includeDirectives(std::string_view text) {
    std::vector<IncludeDirective> directives;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lineEnd = runUntil(text, start, "\n");
        std::size_t pos = skipBlanks(text, start);
        // The bound keeps the directive on this line; a "#" found past the line end is dealt with
        // when its own line is reached.
        if (pos < lineEnd && text[pos] == '#') {
            pos = skipBlanks(text, pos + 1);
            std::size_t keywordEnd = std::string_view::npos;
            if (hasAt(text, pos, "tryinclude")) {
                // 10 and 7 are the lengths of the two keywords, so the position lands just after
                // the word.
                keywordEnd = pos + 10;
            } else if (hasAt(text, pos, "include")) {
                keywordEnd = pos + 7;
            }
            if (keywordEnd != std::string_view::npos) {
                pos = skipBlanks(text, keywordEnd);
                if (pos < text.size() && (text[pos] == '"' || text[pos] == '<')) {
                    const bool quoted = text[pos] == '"';
                    const std::size_t nameStart = pos + 1;
                    // Line breaks stop the search as well, so a name left open does not run on
                    // into the next line.
                    const std::size_t nameEnd = runUntil(text, nameStart, "\">\r\n");
                    // Refuses an empty name, a name cut off by the end of the text and one ended
                    // by a line break. The size test has to precede the indexing.
                    if (nameEnd > nameStart && nameEnd < text.size() && (text[nameEnd] == '"' || text[nameEnd] == '>')) {
                        std::string name(text.substr(nameStart, nameEnd - nameStart));
                        std::replace(name.begin(), name.end(), '\\', '/');
                        directives.push_back({std::move(name), quoted});
                    }
                }
            }
        }
        start = lineEnd + 1;
    }
    return directives;
}

// Collects the declared names one prune call finds used. Only declared names can be used, so
// each is numbered once and a use marks its number; the program must stay unchanged meanwhile.
class Usage {
public:
    Usage(const ast::Program& program, const schema::Schema& schema, const std::vector<std::string>& includeDirs,
          const UnusedDeclarationsPass::FileReadCallback& onFileRead)
        : m_blocks(schema), m_includeDirs(&includeDirs), m_onFileRead(&onFileRead) {
        const std::size_t declarations = program.vars.size() + program.consts.size() + program.scripts.size();
        m_declared.reserve(declarations);
        m_names.reserve(declarations);
        for (const ast::VarDecl& var : program.vars) declare(var.name);
        for (const ast::ConstDecl& constant : program.consts) declare(constant.name);
        for (const ast::ScriptDecl& script : program.scripts) declare(script.name);
        // Runs after every name is declared, because numberOf casts the look-up result unchecked
        // and would turn a missing name into a bogus index.
        for (const ast::VarDecl& var : program.vars) {
            indexAccessorName(var.name, var.name);
            if (var.sourceName) {
                indexAccessorName(*var.sourceName, var.name);
            }
        }
        for (const ast::ConstDecl& constant : program.consts) {
            indexAccessorName(constant.name, constant.name);
            if (constant.sourceName) {
                indexAccessorName(*constant.sourceName, constant.name);
            }
            if (const auto* text = std::get_if<std::string>(&constant.value)) {
                // Several constants may hold the same text, so each text keeps a list of numbers.
                m_constsByText[*text].push_back(numberOf(constant.name));
            }
        }
    }

    void use(std::string_view name) {
        // Names that were never declared are ignored, so callers may pass any text.
        if (const int number = find(name); number != IdTable::NONE) m_used[static_cast<std::size_t>(number)] = 1;
    }
    void use(const std::vector<std::uint32_t>& numbers) {
        for (const std::uint32_t number : numbers) m_used[number] = 1;
    }
    const schema::SchemaIndex& schema() const { return m_blocks; }

    bool used(std::string_view name) const {
        const int number = find(name);
        return number != IdTable::NONE && m_used[static_cast<std::size_t>(number)];
    }

    void steps(const std::vector<ast::Step>& list) {
        for (const ast::Step& step : list) {
            // Parameters of an unknown block are skipped, yet its branches are still walked below,
            // so uses in nested steps count.
            if (const schema::BlockDef* block = m_blocks.block(step.blockName)) {
                for (const auto& [paramName, paramValue] : step.params) {
                    param(paramValue, block->fields, paramName);
                }
            }
            for (const auto* branch : {&step.fields.thenBranch, &step.fields.elseBranch}) {
                if (*branch) {
                    // The first star gives the optional and the second its content; the test above
                    // has made sure there is one.
                    if (const auto* nested = std::get_if<std::vector<ast::Step>>(&**branch)) {
                        steps(*nested);
                    }
                }
            }
        }
    }

    // A reference names what it uses whatever its field says: only texts and tuples ask the field.
    void param(const ast::Value& v, const std::map<std::string, schema::ParamDef>& fields, std::string_view name) {
        const bool asksField =
            std::holds_alternative<std::string>(v) || std::holds_alternative<std::vector<ast::ScalarValue>>(v);
        value(v, asksField ? m_blocks.field(fields, name) : nullptr);
    }

    void value(const ast::Value& v, const schema::ParamDef* def) {
        if (const auto* ref = std::get_if<ast::Ref>(&v)) {
            // A local constant is not one of the program's declarations, so a declaration that
            // merely shares its name must not count as used.
            if (ref->kind != ast::RefKind::LocalConst) {
                use(ref->name);
            }
        } else if (const auto* refs = std::get_if<std::vector<ast::Ref>>(&v)) {
            for (const ast::Ref& element : *refs) {
                if (element.kind != ast::RefKind::LocalConst) {
                    use(element.name);
                }
            }
        } else if (const auto* tuple = std::get_if<std::vector<ast::ScalarValue>>(&v)) {
            for (std::size_t i = 0; i < tuple->size(); ++i) {
                // Item definitions repeat over the flat list, as in resolving. Without a
                // definition the item is null and a text element is then taken as a possible name.
                const schema::ParamDef* item =
                    def && !def->tupleItems.empty() ? &def->tupleItems[i % def->tupleItems.size()] : nullptr;
                value(ast::scalarToValue((*tuple)[i]), item);
            }
        } else if (const auto* text = std::get_if<std::string>(&v)) {
            const schema::FieldTraits traits = def ? m_blocks.traits(*def) : schema::FieldTraits{};
            const bool isString = traits.type == schema::FieldTraits::Type::String;
            // A text with no known definition counts as a name, which errs towards keeping. A text
            // in, say, a number field that takes no references marks nothing.
            if (!def || traits.acceptsRef || isString) {
                use(*text);
            }
            if (def && isString) {
                // In a string field "Hello" marks a declaration named Hello, and also each
                // constant whose value is "Hello".
                if (auto constants = m_constsByText.find(*text); constants != m_constsByText.end()) {
                    use(constants->second);
                }
            }
        }
    }

    void pawn(const std::string& text, const fs::path& baseDir) {
        for (const std::string& argument : accessorArguments(text)) {
            if (argument.empty()) {
                continue;
            }
            if (auto names = m_accessorNames.find(argument); names != m_accessorNames.end()) {
                // One spelling can stand for several declarations, for example when they share a
                // source name; all of them are marked.
                use(names->second);
            }
        }
        for (const IncludeDirective& include : includeDirectives(text)) {
            const std::optional<fs::path> resolved = resolveInclude(include, baseDir);
            // The path is recorded before the file is read, so files that include each other do
            // not recurse forever, and a file reached from several scripts is read once per prune.
            if (!resolved || !m_visited.insert(*resolved).second) {
                continue;
            }
            // An include that names a FIFO or a device is skipped like one that cannot be read.
            std::string content;
            if (io::readRegularFile(resolved->string(), content) != io::FileReadFailure::None) {
                continue;
            }
            // The callback may be empty. It hears only of files that were read successfully, by
            // their canonical path.
            if (*m_onFileRead) {
                (*m_onFileRead)(resolved->string());
            }
            // Quoted includes inside the file are looked up next to that file, not next to the
            // script that started the chain.
            pawn(content, resolved->parent_path());
        }
    }

private:
    // The table works with numbers and gets the text behind a number through this function, so
    // m_names has to be indexed by those same numbers.
    auto nameOf() const {
        return [this](int number) { return m_names[static_cast<std::size_t>(number)]; };
    }
    void declare(const std::string& name) {
        const int next = static_cast<int>(m_names.size());
        // For a name already present the insert returns its earlier number and nothing is added. A
        // variable and a constant of the same name thus share one number, and a use of either
        // keeps both.
        if (m_declared.insert(name, next, nameOf()) == next) {
            m_names.push_back(name);
            m_used.push_back(0);
        }
    }
    int find(std::string_view name) const { return m_declared.find(name, nameOf()); }
    // The number of a name declared.
    std::uint32_t numberOf(std::string_view name) const { return static_cast<std::uint32_t>(find(name)); }

    // A declaration is used by an accessor call naming it or its source name.
    void indexAccessorName(const std::string& spelled, const std::string& name) {
        m_accessorNames[spelled].push_back(numberOf(name));
    }

    std::optional<fs::path> resolveInclude(const IncludeDirective& include, const fs::path& baseDir) const {
        const fs::path name(include.name);
        std::vector<fs::path> candidates;
        // A rooted name is tried only as it stands; the include directories do not apply to it.
        if (name.has_root_directory()) {
            candidates.push_back(name);
        } else {
            // Quoted names look beside the including file first, then in the include directories
            // in their given order; names in angle brackets use only the directories. The first
            // existing file wins.
            if (include.quoted && !baseDir.empty()) {
                candidates.push_back(baseDir / name);
            }
            for (const std::string& dir : *m_includeDirs) {
                candidates.push_back(fs::path(dir) / name);
            }
        }
        for (const fs::path& candidate : candidates) {
            for (std::string_view suffix : kIncludeSuffixes) {
                fs::path path = candidate;
                // The suffix is appended rather than substituted: "util.inc" is tried as it is,
                // then as "util.inc.i" and so on.
                path += suffix;
                std::error_code error;
                // With an error code a missing or unreadable path is just a miss; the other
                // overload would throw.
                if (!fs::is_regular_file(path, error) || error) {
                    continue;
                }
                // Links and ".." are resolved, so a file reached by two spellings counts as one in
                // m_visited.
                fs::path canonical = fs::canonical(path, error);
                if (!error) {
                    return canonical;
                }
            }
        }
        return std::nullopt;
    }

    const schema::SchemaIndex m_blocks;
    // Points to the caller's list, as the next member does to the caller's callback, so both must
    // outlive this object.
    const std::vector<std::string>* m_includeDirs;
    const UnusedDeclarationsPass::FileReadCallback* m_onFileRead;
    std::set<fs::path> m_visited;
    // The number of each declared name, and whether it is used.
    IdTable m_declared;
    // Views of the program's own strings, indexed by number; renaming or moving a declaration
    // would leave them dangling.
    std::vector<std::string_view> m_names;
    // Runs parallel to m_names, with 1 for a used name.
    std::vector<char> m_used;
    // Declaration numbers by the names accessor calls may spell them with.
    std::unordered_map<std::string, std::vector<std::uint32_t>, TextHasher, std::equal_to<>> m_accessorNames;
    // Constant numbers by their string value.
    std::unordered_map<std::string, std::vector<std::uint32_t>, TextHasher, std::equal_to<>> m_constsByText;
};

// Which declarations go: those whose name is unused and whose source name no used declaration shares.
template <typename Declaration>
std::vector<char> unusedOf(const std::vector<Declaration>& declarations, const Usage& usage,
                           const std::unordered_set<std::string_view, TextHasher>& keep) {
    std::vector<char> unused(declarations.size(), 0);
    for (std::size_t i = 0; i < declarations.size(); ++i) {
        // If two scripts have the source name "a" and only one is used, the other stays as well.
        unused[i] = !usage.used(declarations[i].name) && !keep.contains(sourceNameOf(declarations[i]));
    }
    return unused;
}

template <typename Declaration>
void removeMarked(std::vector<Declaration>& declarations, const std::vector<char>& marked) {
    // Closes the gaps while keeping the order: with marks 0, 1, 0 the third element moves to slot
    // 1, kept ends at 2 and the last slot is erased.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < declarations.size(); ++i) {
        if (marked[i]) continue;
        // The test avoids moving an element onto itself, which could leave it emptied.
        if (kept != i) declarations[kept] = std::move(declarations[i]);
        ++kept;
    }
    declarations.erase(declarations.begin() + static_cast<std::ptrdiff_t>(kept), declarations.end());
}

}  // namespace

void UnusedDeclarationsPass::prune(ast::Program& program, const schema::Schema& schema,
                                   const std::vector<std::string>& includeDirs,
                                   const FileReadCallback& onFileRead) const {
    Usage usage(program, schema, includeDirs, onFileRead);
    // Mandatory constants stay even if nothing refers to them; one that is not declared is ignored
    // rather than added.
    for (const std::string& mandatory : schema.twsCompat.mandatoryConsts) usage.use(mandatory);

    for (const ast::Page& page : program.pages) {
        for (const ast::Chain& chain : page.chains) {
            if (const schema::TriggerDef* trigger = usage.schema().trigger(chain.trigger.event)) {
                for (const auto& [paramName, paramValue] : chain.trigger.params) {
                    usage.param(paramValue, trigger->fields, paramName);
                }
            }
            usage.steps(chain.steps);
        }
    }

    // Every script is scanned, whether or not it is used itself, so a variable read only by an
    // unused script survives this call.
    for (const ast::ScriptDecl& script : program.scripts) {
        fs::path baseDir = includeDirs.empty() ? fs::path() : fs::path(includeDirs.front());
        if (script.filePath) {
            // With "/inc" as the first include directory and "lib/a.p" as the file path, the base
            // becomes "/inc/lib". An absolute file path replaces the directory altogether.
            baseDir = (baseDir / *script.filePath).parent_path();
        }
        usage.pawn(script.code, baseDir);
    }

    // The names here view the declarations: every verdict is reached before any is removed.
    std::unordered_set<std::string_view, TextHasher> keep;
    auto collectKept = [&](const auto& declarations) {
        for (const auto& declaration : declarations) {
            if (usage.used(declaration.name)) {
                keep.insert(sourceNameOf(declaration));
            }
        }
    };
    // All three lists feed one set before any verdict, so a used variable can keep a constant or a
    // script with the same source name.
    collectKept(program.vars);
    collectKept(program.consts);
    collectKept(program.scripts);

    const std::vector<char> unusedVars = unusedOf(program.vars, usage, keep);
    const std::vector<char> unusedConsts = unusedOf(program.consts, usage, keep);
    const std::vector<char> unusedScripts = unusedOf(program.scripts, usage, keep);
    // From here on strings are moved and destroyed, so neither usage nor keep may be asked again;
    // the marks are plain flags and stay valid.
    removeMarked(program.vars, unusedVars);
    removeMarked(program.consts, unusedConsts);
    removeMarked(program.scripts, unusedScripts);
}

}  // namespace stvcc::adapters::transformers
