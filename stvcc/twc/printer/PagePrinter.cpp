// Pages, chains and triggers, each chain's body from its steps or, verified, from its graph.
#include "stvcc/twc/printer/PagePrinter.h"

#include <set>
#include <string>
#include <variant>

#include "stvcc/twc/printer/LabelFlowPrinter.h"
#include "stvcc/twc/printer/PrinterText.h"
#include "stvcc/twc/printer/VerifiedChainPrinter.h"

namespace stvcc::twc {

// The page and chain counters live in the shared state, so the printers working on that state see
// which chain is being written. A page without a name puts its chains at the top level. Blank
// lines separate top-level items only: an unnamed page with two chains and then a named page give
// two blank lines, and chains inside a named page get none.
void PagePrinter::printPages(std::ostringstream& out, const std::vector<ast::Page>& pages, const ChainLoops& loops) {
    bool nothingPrinted = true;
    for (m_state.currentPage = 0; m_state.currentPage < pages.size(); ++m_state.currentPage) {
        const ast::Page& page = pages[m_state.currentPage];
        m_state.currentChain = 0;
        if (!page.name.empty()) {
            if (!nothingPrinted) out << '\n';
            out << "page ";
            printString(out, page.name);
            out << " {\n";
            for (; m_state.currentChain < page.chains.size(); ++m_state.currentChain) {
                printChain(out, page.chains[m_state.currentChain], 4, loops);
            }
            out << "}\n";
            nothingPrinted = false;
            continue;
        }
        for (; m_state.currentChain < page.chains.size(); ++m_state.currentChain) {
            if (!nothingPrinted) out << '\n';
            printChain(out, page.chains[m_state.currentChain], 0, loops);
            nothingPrinted = false;
        }
    }
}

void PagePrinter::printChain(std::ostringstream& out, const ast::Chain& chain, int indent, const ChainLoops& loops) {
    // These label sets belong to one chain and must be empty before its body prints, or a label of
    // the previous chain would count for an equal name in this one.
    m_state.jumpedLabels.clear();
    m_state.referencedLabels.clear();
    m_state.keptLabels.clear();
    if (chain.trigger.ui) printUiAnnotation(out, *chain.trigger.ui, indent);
    writeIndent(out, indent);
    // The name even when empty: program text has no chain without one.
    out << "chain ";
    printString(out, chain.name);
    if (!chain.trigger.event.empty()) {
        out << " on ";
        printTrigger(out, chain.trigger);
    }
    out << " {\n";
    printChainBody(out, chain, indent + 4, loops);
    writeIndent(out, indent);
    out << "}\n";
}

void PagePrinter::printChainBody(std::ostringstream& out, const ast::Chain& chain, int indent,
                                 const ChainLoops& loops) {
    // The verified printer works from the chain itself, so the detected loops are not used on this
    // path.
    if (m_state.options.verifiedChains) {
        VerifiedChainPrinter(m_state).print(out, chain, indent);
        return;
    }
    const auto found = loops.find(chain.name);
    // The body goes to a buffer first, so that a body without any output can be noticed before
    // anything reaches the real stream. A chain with no steps at all stays empty and gets no nop.
    std::ostringstream body;
    LabelFlowPrinter(m_state).printSteps(body, chain.steps, indent, found == loops.end() ? nullptr : &found->second);
    if (body.tellp() == 0 && !chain.steps.empty()) {
        // Nothing but nops: one keeps the chain's entry, which text without any step lacks.
        writeIndent(out, indent);
        out << "nop\n";
        return;
    }
    out << body.str();
}

void PagePrinter::printTrigger(std::ostringstream& out, const ast::Trigger& trigger) {
    out << m_names.printableName("event", trigger.event);
    // A trigger without parameters is the event name alone, with no parentheses.
    if (trigger.params.empty()) return;

    // Stays null without a schema or for an event the schema lacks; every parameter is then
    // written with its name.
    const schema::TriggerDef* def = nullptr;
    if (m_state.options.schema != nullptr) {
        const auto found = m_state.options.schema->triggers.find(trigger.event);
        if (found != m_state.options.schema->triggers.end()) def = &found->second;
    }
    auto writeValue = [&](const std::string& name, const ast::Value& value) {
        const schema::ParamDef* field = nullptr;
        if (def != nullptr) {
            const auto found = def->fields.find(name);
            if (found != def->fields.end()) field = &found->second;
        }
        const auto* text = std::get_if<std::string>(&value);
        if (field != nullptr && field->type == "ref") {
            // A text equal to the name of a non-string global is written as a string when the
            // field is a string, so it is not left to the general trigger value printing.
            m_values.printValue(out, value);
        } else if (field != nullptr && field->type == "string" && text != nullptr &&
                   m_state.nonStringGlobals.count(*text) != 0) {
            printString(out, *text);
        } else {
            m_values.printTriggerValue(out, value);
        }
    };

    out << '(';
    bool first = true;
    std::set<std::string> printed;
    auto separator = [&] {
        if (!first) out << ", ";
        first = false;
    };
    // Values in the schema's field order go without names, so their position alone tells which
    // field they fill. The first missing field ends this: with order a, b, c and no b, a is
    // written bare and c later as a named parameter.
    if (def != nullptr && def->hasFieldOrder) {
        bool complete = true;
        for (const auto& name : def->fieldOrder) {
            const auto found = trigger.params.find(name);
            if (found == trigger.params.end()) {
                complete = false;
                break;
            }
            separator();
            writeValue(name, found->second);
            printed.insert(name);
        }
        // The variadic values continue the positions, so they may follow only when every ordered
        // field was there. The first uses the bare prefix and the next ones count from 2: for
        // prefix k these are k, k_2, k_3. A gap ends the run, so with k_3 missing, k_4 is left for
        // the named part.
        if (complete && def->variadicField) {
            const std::string& prefix = def->variadicField->prefix;
            for (int n = 1;; ++n) {
                const std::string name = n == 1 ? prefix : prefix + "_" + std::to_string(n);
                const auto found = trigger.params.find(name);
                if (found == trigger.params.end()) break;
                separator();
                writeValue(name, found->second);
                printed.insert(name);
            }
        }
    }
    // Whatever was not written by position follows with its name, so no parameter is dropped,
    // including those the schema does not know.
    for (const auto& [name, value] : trigger.params) {
        if (printed.count(name) != 0) continue;
        separator();
        out << m_names.printableName("parameter", name) << ": ";
        writeValue(name, value);
    }
    out << ')';
}

}  // namespace stvcc::twc
