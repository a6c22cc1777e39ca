// The runner's own behaviour on compiled scripts: loading, entry points and arguments,
// natives, halts and faults, and what stays between runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/stvcc/pawn/run/ScriptRun.h"

namespace {

using pawnrun::AbstractMachine;
using pawnrun::Argument;
using pawnrun::Cell;
using pawnrun::Fault;
using pawnrun::Stop;

// Debug level 0 compiles scripts without asserts and index checks, so the cases below that depend
// on those checks pass -d1 themselves.
const pawnrun::Build kPlain{{"-O3", "-d0"}};

// A failed compile is recorded with the compiler's messages but does not end the test here:
// ASSERT_EQ works only in functions returning void, so whatever image came back still goes to the
// caller.
std::vector<unsigned char> imageOf(const std::string& source, const pawnrun::Build& build = kPlain) {
    pawntest::RunResult compiled = pawnrun::compileScript(source, build);
    EXPECT_EQ(compiled.code, 0) << compiled.errors;
    return compiled.image;
}

AbstractMachine machineOf(const std::string& source, const pawnrun::Build& build = kPlain) {
    auto machine = AbstractMachine::load(imageOf(source, build));
    // A helper that returns a value cannot use ASSERT, so a refused image throws instead, which
    // GoogleTest reports as a failure of the calling test. Tests that expect a refusal therefore
    // call load on imageOf directly.
    if (machine.isError())
        throw std::runtime_error("image refused: " + machine.error());
    pawnrun::addPrintNatives(machine.value());
    return std::move(machine).value();
}

TEST(MachineTest, RefusesWhatItCannotRun) {
    std::vector<unsigned char> image = imageOf("main() { printi(1); }");
    // The undamaged image has to load first; only then does each refusal below come from the one
    // change made to its copy.
    ASSERT_TRUE(AbstractMachine::load(image).isOk());

    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* error;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "image shorter than its header"});
    // Sixty bytes get past the header check, so it is the check of the sections that refuses this
    // one.
    cases.push_back({"header only", {image.begin(), image.begin() + 60}, "image shorter than its sections"});
    std::vector<unsigned char> magic = image;
    magic[4] = 0x00;
    cases.push_back({"magic", magic, "not a script image (magic)"});
    std::vector<unsigned char> version = image;
    version[6] = 10;
    cases.push_back({"version", version, "file version 10 not supported"});
    std::vector<unsigned char> order = image;
    // Only the low byte of the data offset is overwritten, with the code offset's low byte less 4.
    // This puts data before code as long as both offsets agree in their upper bytes and that low
    // byte is at least 4.
    order[16] = order[12] - 4;   // data before code
    cases.push_back({"order", order, "sections out of order"});
    for (const Case& c : cases) {
        auto machine = AbstractMachine::load(c.bytes);
        // Stops at the first image that loads, because the next line reads an error that only a
        // refused image has.
        ASSERT_TRUE(machine.isError()) << c.name;
        EXPECT_EQ(machine.error(), c.error) << c.name;
    }
    auto overlays = AbstractMachine::load(imageOf("main() { printi(1); }", {{"-O3", "-d0", "-V"}}));
    ASSERT_TRUE(overlays.isError());
    EXPECT_EQ(overlays.error(), "images with overlays are not supported");
    auto enciphered = AbstractMachine::load(imageOf("main() { printi(1); }", {{"-O3", "-d0", "-k1234"}}));
    ASSERT_TRUE(enciphered.isError());
    EXPECT_EQ(enciphered.error(), "enciphered images are not supported");
}

TEST(MachineTest, RunsPublicFunctionsWithValuesAndArrays) {
    AbstractMachine vm = machineOf(R"(public add(a, b) {
    return a - b;
}
public total(const v[], n) {
    new sum = 0;
    for (new i = 0; i < n; i++)
        sum += v[i];
    return sum;
}
public greet(const who[], times) {
    for (new i = 0; i < times; i++)
        prints(who);
    return times;
})");
    // Subtraction shows the argument order: 10 - 3 gives 7, while swapped arguments would give -7.
    pawnrun::Outcome added = vm.runPublic("add", {Argument::of(10), Argument::of(3)});
    ASSERT_TRUE(added.returned()) << added.describe();
    EXPECT_EQ(added.pri, 7);
    pawnrun::Outcome total = vm.runPublic("total", {Argument::cells({4, 5, 6}), Argument::of(3)});
    EXPECT_EQ(total.describe(), "returned 15");
    EXPECT_EQ(vm.runPublic("greet", {Argument::text("hi"), Argument::of(2)}).describe(), "returned 2");
    // The earlier calls print nothing, so the output collected by the machine holds just the two
    // lines from greet.
    EXPECT_EQ(vm.output(), "hi\nhi\n");
    pawnrun::Outcome missing = vm.runPublic("absent");
    EXPECT_EQ(missing.fault, Fault::NoEntryPoint);
    EXPECT_EQ(missing.detail, "absent");
    // The script defines no main, which is reported with the same fault as an unknown public name.
    EXPECT_EQ(vm.runMain().fault, Fault::NoEntryPoint);
}

// Data keeps what a run left until it is reset; stack and heap start afresh each run.
TEST(MachineTest, DataStaysBetweenRunsUntilReset) {
    AbstractMachine vm = machineOf(R"(new count = 10;
public bump() {
    count++;
    return count;
})");
    EXPECT_EQ(vm.runPublic("bump").pri, 11);
    EXPECT_EQ(vm.runPublic("bump").pri, 12);
    // The reset must bring back the initial 10, not zero: the next bump then gives 11 again, where
    // cleared data would give 1.
    vm.resetData();
    EXPECT_EQ(vm.runPublic("bump").pri, 11);
}

// Each way of stopping has its own halt code: 1 for exit, 12 for sleep, 2 for a failed assert and
// 13 for a call with no matching state. In the last script nothing calls other, so the state never
// becomes on and tick has no body to run.
TEST(MachineTest, HaltCodesOfExitSleepAssertAndWrongState) {
    struct Case {
        const char* source;
        std::vector<std::string> options;
        Cell code;
        Cell pri;
    } cases[] = {
        {"main() { printi(1); exit 7; }", {"-O3", "-d0"}, 1, 7},
        {"main() { sleep 3; }", {"-O3", "-d0"}, 12, 3},
        {"main() { new a = 2; assert a == 3; }", {"-O3", "-d1"}, 2, 0},
        {"main() { tick(); }\ntick() <on> { printi(1); }\nother() { state on; }", {"-O3", "-d0"}, 13, 0},
    };
    for (const Case& c : cases) {
        AbstractMachine vm = machineOf(c.source, {c.options});
        pawnrun::Outcome outcome = vm.runMain();
        EXPECT_EQ(outcome.stop, Stop::Halted) << c.source << ": " << outcome.describe();
        EXPECT_EQ(outcome.haltCode, c.code) << c.source;
        // For exit and sleep PRI carries the script's value, 7 and 3 here. For a failed assert and
        // a wrong state it is not compared, so the 0 in those rows claims nothing.
        if (c.code != 2 && c.code != 13) {
            EXPECT_EQ(outcome.pri, c.pri) << c.source;
        }
    }
}

// The checked cases sit just outside the array, at 4 and -1, since the compiled check catches
// them. The unchecked index has to be huge: a slightly wrong one could still read a live stack
// cell without a fault.
TEST(MachineTest, FaultsOfScriptsAreReportedNotSurvived) {
    struct Case {
        const char* name;
        const char* source;
        std::vector<std::string> options;
        Fault fault;
    } cases[] = {
        {"division", "main() { new a = 5, b = 0; printi(a / b); }", {"-O3", "-d0"}, Fault::DivideByZero},
        {"remainder", "main() { new a = 5, b = 0; printi(a % b); }", {"-O0", "-d0"}, Fault::DivideByZero},
        {"checked index", "main() { new a[4], i = 4; printi(a[i]); }", {"-O3", "-d1"}, Fault::Bounds},
        {"checked character", "main() { new s{4}, i = -1; printi(s{i}); }", {"-O0", "-d1"}, Fault::Bounds},
        {"unchecked index", "main() { new a[4], i = 100000; printi(a[i]); }", {"-O3", "-d0"}, Fault::MemoryAccess},
        {"recursion", "deep(n) { new pad[16]; pad[0] = n; return deep(n + 1) + pad[0]; }\nmain() { printi(deep(0)); }",
         {"-O3", "-d0"}, Fault::StackHeapCollision},
        {"native", "native missing(v);\nmain() { missing(1); }", {"-O3", "-d0"}, Fault::UnknownNative},
    };
    for (const Case& c : cases) {
        AbstractMachine vm = machineOf(c.source, {c.options});
        pawnrun::Outcome outcome = vm.runMain();
        EXPECT_EQ(outcome.stop, Stop::Faulted) << c.name << ": " << outcome.describe();
        EXPECT_EQ(outcome.fault, c.fault) << c.name << ": " << outcome.describe();
    }
    // Loading succeeds although nobody registered the native; the fault comes only when the script
    // calls it, and its detail names the native.
    AbstractMachine native = machineOf("native missing(v);\nmain() { missing(1); }");
    EXPECT_EQ(native.runMain().detail, "missing");
}

TEST(MachineTest, StepLimitEndsAnEndlessScript) {
    AbstractMachine vm = machineOf("main() { new n; for (;;) n++; }");
    // The loop has no exit, so only the limit can end this run; it must be set before runMain.
    vm.setStepLimit(10000);
    EXPECT_EQ(vm.runMain().fault, Fault::StepLimit);
}

// Natives see their arguments in order, get references relocated by the image's data offset,
// read strings of either kind and can stop the run.
TEST(MachineTest, NativesReadAndWriteScriptMemory) {
    AbstractMachine vm = machineOf(R"(native setref(&v, value);
native show(const a[], const b[]);
native refuse();
main() {
    new x = 1;
    setref(x, 42);
    printi(x);
    new u[] = ''unpacked'';
    show(u, "packed");
    refuse();
    printi(2);
})");
    vm.registerNative("setref", [](AbstractMachine& m, std::span<const Cell> args) -> Cell {
        // A reference arrives with the relocation added, while writeCell takes an address counted
        // from the start of the data, hence the subtraction. A false result means the address was
        // not writable, and the run is then failed.
        if (!m.writeCell(args[0] - m.relocation(), args[1]))
            m.fail("reference outside memory");
        return 0;
    });
    vm.registerNative("show", [](AbstractMachine& m, std::span<const Cell> args) -> Cell {
        // Unlike writeCell above, readString is given the argument just as the script passed it,
        // and the same call reads both the unpacked and the packed string. An unreadable string
        // would show as "?".
        m.output() += m.readString(args[0]).value_or("?") + "/" + m.readString(args[1]).value_or("?") + "\n";
        return 0;
    });
    vm.registerNative("refuse", [](AbstractMachine& m, std::span<const Cell>) -> Cell {
        // The native still returns normally after fail; the run ends because of the recorded
        // failure, so printi(2) never adds its line to the output.
        m.fail("not now");
        return 0;
    });
    pawnrun::Outcome outcome = vm.runMain();
    EXPECT_EQ(vm.output(), "42\nunpacked/packed\n");
    EXPECT_EQ(outcome.fault, Fault::NativeFailed);
    // The detail joins the native's name and the message given to fail.
    EXPECT_EQ(outcome.detail, "refuse: not now");
    // Addresses before the data or beyond the end of memory give an empty result, so host code has
    // to test it before use.
    EXPECT_FALSE(vm.readCell(-4).has_value());
    EXPECT_FALSE(vm.readString(1 << 20).has_value());
}

}  // namespace
