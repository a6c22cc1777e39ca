#include "stvcc/adapters/transformers/UnusedDeclarationsPass.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <set>
#include <unordered_map>

#include "stvcc/io/RegularFile.h"
#include "stvcc/schema/SchemaIndex.h"
#include "stvcc/scripts/PawnTextScan.h"

namespace stvcc::adapters::transformers {

namespace {

namespace fs = std::filesystem;
using namespace pawn_scan;

constexpr std::array<std::string_view, 5> kAccessors = {"SetVar", "GetVar", "GetVarAddr", "GetStringVar",
                                                        "SetStringVar"};
constexpr std::array<std::string_view, 5> kIncludeSuffixes = {"", ".i", ".inc", ".p", ".pawn"};

std::string sourceNameOf(const auto& declaration) { return declaration.sourceName.value_or(declaration.name); }

// The first argument of every accessor call such as `GetVar( speed )`; calls in comments count too.
std::vector<std::string> accessorArguments(std::string_view text) {
    std::vector<std::string> arguments;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t matchEnd = std::string_view::npos;
        for (std::string_view accessor : kAccessors) {
            if (!hasAt(text, pos, accessor)) {
                continue;
            }
            const std::size_t open = openParenAfter(text, pos + accessor.size());
            if (open == std::string_view::npos) {
                continue;
            }
            matchEnd = runUntil(text, open, ",)");
            arguments.push_back(trimBlanks(text.substr(open, matchEnd - open)));
            break;
        }
        pos = matchEnd == std::string_view::npos ? pos + 1 : std::max(matchEnd, pos + 1);
    }
    return arguments;
}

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
        if (pos < lineEnd && text[pos] == '#') {
            pos = skipBlanks(text, pos + 1);
            std::size_t keywordEnd = std::string_view::npos;
            if (hasAt(text, pos, "tryinclude")) {
                keywordEnd = pos + 10;
            } else if (hasAt(text, pos, "include")) {
                keywordEnd = pos + 7;
            }
            if (keywordEnd != std::string_view::npos) {
                pos = skipBlanks(text, keywordEnd);
                if (pos < text.size() && (text[pos] == '"' || text[pos] == '<')) {
                    const bool quoted = text[pos] == '"';
                    const std::size_t nameStart = pos + 1;
                    const std::size_t nameEnd = runUntil(text, nameStart, "\">\r\n");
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

// Collects the names one prune call finds used.
class Usage {
public:
    Usage(const ast::Program& program, const schema::Schema& schema, const std::vector<std::string>& includeDirs,
          const UnusedDeclarationsPass::FileReadCallback& onFileRead)
        : m_blocks(schema), m_includeDirs(&includeDirs), m_onFileRead(&onFileRead) {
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
                m_constsByText[*text].push_back(constant.name);
            }
        }
    }

    std::set<std::string, std::less<>> used;

    void steps(const std::vector<ast::Step>& list) {
        for (const ast::Step& step : list) {
            if (const schema::BlockDef* block = m_blocks.block(step.blockName)) {
                for (const auto& [paramName, paramValue] : step.params) {
                    auto field = block->fields.find(paramName);
                    value(paramValue, field == block->fields.end() ? nullptr : &field->second);
                }
            }
            for (const auto* branch : {&step.fields.thenBranch, &step.fields.elseBranch}) {
                if (*branch) {
                    if (const auto* nested = std::get_if<std::vector<ast::Step>>(&**branch)) {
                        steps(*nested);
                    }
                }
            }
        }
    }

    void value(const ast::Value& v, const schema::ParamDef* def) {
        if (const auto* ref = std::get_if<ast::Ref>(&v)) {
            if (ref->kind != ast::RefKind::LocalConst) {
                used.insert(ref->name);
            }
        } else if (const auto* refs = std::get_if<std::vector<ast::Ref>>(&v)) {
            for (const ast::Ref& element : *refs) {
                if (element.kind != ast::RefKind::LocalConst) {
                    used.insert(element.name);
                }
            }
        } else if (const auto* tuple = std::get_if<std::vector<ast::ScalarValue>>(&v)) {
            for (std::size_t i = 0; i < tuple->size(); ++i) {
                const schema::ParamDef* item =
                    def && !def->tupleItems.empty() ? &def->tupleItems[i % def->tupleItems.size()] : nullptr;
                value(ast::scalarToValue((*tuple)[i]), item);
            }
        } else if (const auto* text = std::get_if<std::string>(&v)) {
            if (!def || def->acceptsRef() || def->type == "string") {
                used.insert(*text);
            }
            if (def && def->type == "string") {
                if (auto constants = m_constsByText.find(*text); constants != m_constsByText.end()) {
                    used.insert(constants->second.begin(), constants->second.end());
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
                used.insert(names->second.begin(), names->second.end());
            }
        }
        for (const IncludeDirective& include : includeDirectives(text)) {
            const std::optional<fs::path> resolved = resolveInclude(include, baseDir);
            if (!resolved || !m_visited.insert(*resolved).second) {
                continue;
            }
            // An include that names a FIFO or a device is skipped like one that cannot be read.
            std::string content;
            if (io::readRegularFile(resolved->string(), content) != io::FileReadFailure::None) {
                continue;
            }
            if (*m_onFileRead) {
                (*m_onFileRead)(resolved->string());
            }
            pawn(content, resolved->parent_path());
        }
    }

private:
    // A declaration is used by an accessor call naming it or its source name.
    void indexAccessorName(const std::string& spelled, const std::string& name) {
        m_accessorNames[spelled].push_back(name);
    }

    std::optional<fs::path> resolveInclude(const IncludeDirective& include, const fs::path& baseDir) const {
        const fs::path name(include.name);
        std::vector<fs::path> candidates;
        if (name.has_root_directory()) {
            candidates.push_back(name);
        } else {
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
                path += suffix;
                std::error_code error;
                if (!fs::is_regular_file(path, error) || error) {
                    continue;
                }
                fs::path canonical = fs::canonical(path, error);
                if (!error) {
                    return canonical;
                }
            }
        }
        return std::nullopt;
    }

    const schema::SchemaIndex m_blocks;
    const std::vector<std::string>* m_includeDirs;
    const UnusedDeclarationsPass::FileReadCallback* m_onFileRead;
    std::set<fs::path> m_visited;
    // Declaration names by the names accessor calls may spell them with.
    std::unordered_map<std::string, std::vector<std::string>> m_accessorNames;
    // Constant names by their string value.
    std::unordered_map<std::string, std::vector<std::string>> m_constsByText;
};

// Removes the declarations whose name is unused and whose source name no used declaration shares.
template <typename Declaration>
void removeUnused(std::vector<Declaration>& declarations, const std::set<std::string, std::less<>>& used,
                  const std::set<std::string>& keep) {
    std::erase_if(declarations, [&](const Declaration& declaration) {
        return !used.contains(declaration.name) && !keep.contains(sourceNameOf(declaration));
    });
}

}  // namespace

void UnusedDeclarationsPass::prune(ast::Program& program, const schema::Schema& schema,
                                   const std::vector<std::string>& includeDirs,
                                   const FileReadCallback& onFileRead) const {
    Usage usage(program, schema, includeDirs, onFileRead);
    usage.used.insert(schema.twsCompat.mandatoryConsts.begin(), schema.twsCompat.mandatoryConsts.end());

    for (const ast::Page& page : program.pages) {
        for (const ast::Chain& chain : page.chains) {
            if (auto trigger = schema.triggers.find(chain.trigger.event); trigger != schema.triggers.end()) {
                for (const auto& [paramName, paramValue] : chain.trigger.params) {
                    auto field = trigger->second.fields.find(paramName);
                    usage.value(paramValue, field == trigger->second.fields.end() ? nullptr : &field->second);
                }
            }
            usage.steps(chain.steps);
        }
    }

    for (const ast::ScriptDecl& script : program.scripts) {
        fs::path baseDir = includeDirs.empty() ? fs::path() : fs::path(includeDirs.front());
        if (script.filePath) {
            baseDir = (baseDir / *script.filePath).parent_path();
        }
        usage.pawn(script.code, baseDir);
    }

    std::set<std::string> keep;
    auto collectKept = [&](const auto& declarations) {
        for (const auto& declaration : declarations) {
            if (usage.used.contains(declaration.name)) {
                keep.insert(sourceNameOf(declaration));
            }
        }
    };
    collectKept(program.vars);
    collectKept(program.consts);
    collectKept(program.scripts);

    removeUnused(program.vars, usage.used, keep);
    removeUnused(program.consts, usage.used, keep);
    removeUnused(program.scripts, usage.used, keep);
}

}  // namespace stvcc::adapters::transformers
