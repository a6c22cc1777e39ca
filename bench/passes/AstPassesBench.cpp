// Runs the six AST passes over programs of N chains and N variables; the reported complexity
// should stay close to linear (every reference is an index lookup).
#include <benchmark/benchmark.h>

#include "stvcc/passes/AstPassRunner.h"

namespace {

using namespace stvcc;

schema::ParamDef makeField(std::string type, std::vector<std::string> refKind = {}) {
    schema::ParamDef def;
    def.type = std::move(type);
    def.refKind = std::move(refKind);
    return def;
}

schema::Schema benchSchema() {
    schema::Schema s;
    s.twsCompat.mandatoryConsts = {"ANY_TEXT"};
    s.triggers["device_start"] = {};
    schema::BlockDef set;
    set.fields["target"] = makeField("ref", {"global"});
    set.fields["value"] = makeField("value");
    s.blocks["set"] = set;
    schema::BlockDef answer;
    answer.fields["text"] = makeField("ref", {"global", "const"});
    s.blocks["send_answer"] = answer;
    schema::BlockDef cond;
    cond.hasElseBranch = true;
    cond.fields["left"] = makeField("value");
    cond.fields["right"] = makeField("value");
    s.blocks["if"] = cond;
    return s;
}

ast::Step makeStep(std::string block, ast::ParamMap params) {
    ast::Step step;
    step.blockName = std::move(block);
    step.params = std::move(params);
    return step;
}

ast::Program benchProgram(int size) {
    ast::Program program;
    program.name = "bench";
    ast::Page page;
    for (int i = 0; i < size; ++i) {
        ast::VarDecl var;
        var.name = "v" + std::to_string(i);
        program.vars.push_back(var);
    }
    for (int i = 0; i < size; ++i) {
        const std::string own = "v" + std::to_string(i);
        const std::string other = "v" + std::to_string((i * 7919) % size);
        ast::Chain chain;
        chain.name = "c" + std::to_string(i);
        chain.trigger.event = "device_start";
        ast::Step check = makeStep("if", {{"left", other}, {"right", 5}});
        check.fields.thenBranch = ast::Branch(std::vector<ast::Step>{makeStep("set", {{"target", own}, {"value", other}})});
        check.fields.elseBranch = ast::Branch(std::string("done"));
        chain.steps.push_back(std::move(check));
        chain.steps.push_back(makeStep("send_answer", {{"text", "answer " + std::to_string(i % 100)}}));
        ast::Step done;
        done.blockName = "nop";
        done.fields.label = "done";
        chain.steps.push_back(std::move(done));
        page.chains.push_back(std::move(chain));
    }
    program.pages.push_back(std::move(page));
    return program;
}

void BM_SixAstPasses(benchmark::State& state) {
    const schema::Schema schema = benchSchema();
    const ast::Program program = benchProgram(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        passes::AstPassResult result = passes::runAstPasses(program, schema);
        if (!result.succeeded()) {
            state.SkipWithError("the benchmark program should validate");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SixAstPasses)->RangeMultiplier(4)->Range(625, 10000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
