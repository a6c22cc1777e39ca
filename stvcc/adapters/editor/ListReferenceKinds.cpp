// Giving each reference of a list read from an editor document the kind its name has.
#include "stvcc/adapters/editor/ListReferenceKinds.h"

#include <algorithm>
#include <unordered_map>
#include <variant>

namespace stvcc::adapters::editor {
namespace {

// Rewrites the kind of global references inside parameter lists according to what their names mean
// in the program. The constructor builds one table of declared names; chain() then notes the
// trigger's own local constants before it walks the trigger's parameters and the steps, nested
// branches included. That order matters because kindOf reads the constants of the current chain.
// Parameters that are not lists of references are left alone.
class ListKindRestorer {
public:
    ListKindRestorer(const ast::Program& program, const schema::Schema& schema) : m_schema(schema) {
        // The order sets the precedence: a later insert_or_assign replaces an earlier entry, so a
        // name that is both a variable and a constant becomes a Const.
        for (const auto& var : program.vars) m_declared.emplace(var.name, ast::RefKind::Global);
        for (const auto& script : program.scripts) m_declared.insert_or_assign(script.name, ast::RefKind::Script);
        for (const auto& constant : program.consts) m_declared.insert_or_assign(constant.name, ast::RefKind::Const);
    }

    void chain(ast::Chain& chain) {
        const auto trigger = m_schema.triggers.find(chain.trigger.event);
        // Null for an event the schema does not list, which also clears what the previous chain
        // had set.
        m_implicitLocalConsts = trigger != m_schema.triggers.end() ? &trigger->second.implicitLocalConst : nullptr;
        params(chain.trigger.params);
        steps(chain.steps);
    }

private:
    void steps(std::vector<ast::Step>& list) {
        for (ast::Step& step : list) {
            params(step.params);
            for (auto* branch : {&step.fields.thenBranch, &step.fields.elseBranch}) {
                if (*branch) {
                    // A branch given as a label holds no steps and is skipped.
                    if (auto* nested = std::get_if<std::vector<ast::Step>>(&**branch)) steps(*nested);
                }
            }
        }
    }

    void params(ast::ParamMap& map) {
        for (auto& [name, value] : map) {
            auto* refs = std::get_if<std::vector<ast::Ref>>(&value);
            if (refs == nullptr) continue;
            for (ast::Ref& ref : *refs) {
                // A kind other than Global is already specific and is kept.
                if (ref.kind == ast::RefKind::Global) ref.kind = kindOf(ref.name);
            }
        }
    }

    ast::RefKind kindOf(const std::string& name) const {
        const bool implicit = m_implicitLocalConsts != nullptr &&
                              std::find(m_implicitLocalConsts->begin(), m_implicitLocalConsts->end(), name) !=
                                  m_implicitLocalConsts->end();
        // Local constants are tested first, so they win over a declaration of the same name.
        if (implicit || m_schema.localConsts.count(name) != 0) return ast::RefKind::LocalConst;
        const auto declared = m_declared.find(name);
        return declared != m_declared.end() ? declared->second : ast::RefKind::Global;
    }

    // Kept by reference, and m_implicitLocalConsts points into it, so the schema must outlive this
    // object.
    const schema::Schema& m_schema;
    std::unordered_map<std::string, ast::RefKind> m_declared;
    const std::vector<std::string>* m_implicitLocalConsts = nullptr;
};

}  // namespace

void restoreListReferenceKinds(ast::Program& program, const schema::Schema& schema) {
    ListKindRestorer restorer(program, schema);
    for (auto& page : program.pages) {
        for (auto& chain : page.chains) restorer.chain(chain);
    }
}

}  // namespace stvcc::adapters::editor
