// Runs the six AST passes over programs of N chains and N variables, with a configuration
// section and scripts; the reported complexity should stay close to linear (every reference is an
// index lookup).
#include <benchmark/benchmark.h>

#include "stvcc/adapters/validators/AstPassRunner.h"

namespace {

using namespace stvcc;

// Builds a schema and a synthetic program in memory, then times runAstPasses over the pair without
// parsing any source text. The trigger, block and field names in benchSchema must match the
// strings benchProgram puts in its steps, so the two have to change together. Both inputs are
// const and built before the timed loop, so every iteration sees the same data, and a result that
// does not succeed ends the run with an error.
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
    schema::TriggerDef command;
    command.fields["command"] = makeField("ref", {"global", "const"});
    s.triggers["incoming_command"] = command;
    schema::BlockDef run;
    run.fields["script"] = makeField("ref", {"script"});
    s.blocks["script"] = run;
    return s;
}

ast::Step makeStep(std::string block, ast::ParamMap params) {
    ast::Step step;
    step.blockName = std::move(block);
    step.params = std::move(params);
    return step;
}

// Used both to declare the scripts and to pick one per chain, so each chain's reference finds a
// declaration. Script number i reads the variable of the same number, so a program needs at least
// 16 variables; the smallest size run here is 625.
constexpr int kScripts = 16;

// N variables and N chains; a configuration section and a few scripts so that every pass works.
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
        // Scatters the reads over the variable list: with 625 variables, chain 1 reads v419, as
        // 7919 % 625 = 419. The product stays below 80 million at size 10000, so it fits an int.
        const std::string other = "v" + std::to_string((i * 7919) % size);
        ast::Chain chain;
        chain.name = "c" + std::to_string(i);
        // Every fourth chain answers a command, so the configuration rules look at its text.
        if (i % 4 == 0) {
            chain.trigger.event = "incoming_command";
            chain.trigger.params["command"] = "CMD" + std::to_string(i);
        } else {
            chain.trigger.event = "device_start";
        }
        ast::Step check = makeStep("if", {{"left", other}, {"right", 5}});
        check.fields.thenBranch = ast::Branch(std::vector<ast::Step>{makeStep("set", {{"target", own}, {"value", other}})});
        // The then branch holds its steps inline, while this one only names a label, which the
        // last step of the same chain carries.
        check.fields.elseBranch = ast::Branch(std::string("done"));
        chain.steps.push_back(std::move(check));
        chain.steps.push_back(makeStep("send_answer", {{"text", "answer " + std::to_string(i % 100)}}));
        chain.steps.push_back(makeStep("script", {{"script", "s" + std::to_string(i % kScripts)}}));
        ast::Step done;
        done.blockName = "nop";
        done.fields.label = "done";
        chain.steps.push_back(std::move(done));
        page.chains.push_back(std::move(chain));
    }
    program.pages.push_back(std::move(page));
    for (int i = 0; i < kScripts; ++i) {
        ast::ScriptDecl script;
        script.name = "s" + std::to_string(i);
        script.code = "#include <float>\nmain() {\n  new x = GetVar(v" + std::to_string(i) + ");\n  ROMRead(30, x);\n}\n";
        program.scripts.push_back(std::move(script));
    }
    ast::ConfigDecl config;
    for (int i = 1; i <= 8; ++i) {
        ast::ParamDecl param;
        param.symbol = "p" + std::to_string(i);
        param.id = static_cast<std::uint32_t>(i);
        param.rom = static_cast<std::uint8_t>(i);
        param.type = ast::ParamType::Int;
        param.defaultValue = 0;
        param.label = "Parameter";
        config.params.push_back(std::move(param));
    }
    // The generated scripts pass this same 30 to ROMRead, and it stays clear of the parameters'
    // rom values 1 to 8.
    config.reservedRom = {30};
    program.config = std::move(config);
    return program;
}

void BM_SixAstPasses(benchmark::State& state) {
    const schema::Schema schema = benchSchema();
    const ast::Program program = benchProgram(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        passes::AstPassResult result = passes::runAstPasses(program, schema);
        if (!result.succeeded()) {
            // SkipWithError does not leave a range-based loop by itself, so the break must follow
            // it.
            state.SkipWithError("the benchmark program should validate");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(state.range(0));
}
// Range keeps both ends and adds the powers of four between them: 625, 1024, 4096 and 10000.
// Complexity without an argument lets the library pick the best-fitting curve.
BENCHMARK(BM_SixAstPasses)->RangeMultiplier(4)->Range(625, 10000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
