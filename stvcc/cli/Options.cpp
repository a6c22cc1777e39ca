// Parsing the stvcc command line: every argument read, every bad one reported.
#include "stvcc/cli/Options.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <string_view>

#include "stvcc/container/ScriptKey.h"

namespace {

constexpr const char* EMIT_EXPECTED = " (expected local-raw, server-raw, server-enc or all)";

// A switch without a value, matched only when the whole argument equals its name.
struct FlagOption {
    std::string_view name;
    std::function<void(Options&)> apply;
};

struct ValueOption {
    std::string_view shortName;  // empty when there is none
    std::string_view longName;
    // Whether "--name=value" is accepted besides "--name value". It is false for --output, so
    // "--output=x" matches nothing here and ends as an unknown option.
    bool equalsForm;
    // Handles the value; an empty "=" value is tested by the caller unless the handler checks it.
    std::function<void(Options&, const std::string&)> apply;
    bool checksEmptyItself = false;
};

void setVerbosity(Options& options, std::int32_t level) {
    options.verbose = true;
    options.verbosity = level;
}

// -v never lowers a level already at 2 or more: "-vvv -v" stays at 3. The longer forms set their
// level outright, so "-vvv -vv" ends at 2.
const std::vector<FlagOption>& flagOptions() {
    static const std::vector<FlagOption> flags = {
        {"-h", [](Options& o) { o.showHelp = true; }},
        {"--help", [](Options& o) { o.showHelp = true; }},
        {"--version", [](Options& o) { o.showVersion = true; }},
        {"-v", [](Options& o) { setVerbosity(o, o.verbosity < 2 ? 1 : o.verbosity); }},
        {"--verbose", [](Options& o) { setVerbosity(o, o.verbosity < 2 ? 1 : o.verbosity); }},
        {"-vv", [](Options& o) { setVerbosity(o, 2); }},
        {"-vvv", [](Options& o) { setVerbosity(o, 3); }},
        {"--deterministic-fill", [](Options& o) { o.deterministicFill = true; }},
        {"--to-twc", [](Options& o) { o.toTwc = true; }},
        {"--to-tws", [](Options& o) { o.toTws = true; }},
        {"--plaintext", [](Options& o) { o.plaintext = true; }},
        {"--ignore-type-errors", [](Options& o) { o.ignoreTypeErrors = true; }},
        {"--debug", [](Options& o) { o.pawnDebug = true; }},
        {"--pawn-debug", [](Options& o) { o.pawnDebug = true; }},
        {"--server", [](Options& o) { o.server = true; }},
    };
    return flags;
}

// Parsing goes on after an error so that one run reports every bad argument; the failure is
// carried in these two fields, not in a return value or an exception.
void markError(Options& options) {
    options.showHelp = true;
    options.argError = true;
}

// Built once, on first use. Scalar options overwrite, so the last one given wins, while -I appends
// a directory each time and --emit adds to the targets already chosen.
const std::vector<ValueOption>& valueOptions() {
    static const std::vector<ValueOption> values = {
        {"-o", "--output", false, [](Options& o, const std::string& v) { o.output = v; }},
        {"-s", "--schema", true,
         [](Options& o, const std::string& v) {
             o.schemaPath = v;
             // Naming a schema is what switches the built-in one off.
             o.useBuiltinSchema = false;
         }},
        {"", "--local-const", true, [](Options& o, const std::string& v) { o.localConstPath = v; }},
        {"", "--pawn-natives", true, [](Options& o, const std::string& v) { o.pawnNativesPath = v; }},
        {"", "--script-key-hex", true, [](Options& o, const std::string& v) { o.scriptKeyHex = v; }},
        {"", "--script-key-file", true, [](Options& o, const std::string& v) { o.scriptKeyFile = v; }},
        {"", "--emit", true,
         [](Options& o, const std::string& v) {
             if (!parseEmitList(v, o)) {
                 markError(o);
             }
         },
         true},
        {"", "--algorithm-name", true, [](Options& o, const std::string& v) { o.algorithmName = v; }},
        {"", "--log", true, [](Options& o, const std::string& v) { o.logPath = v; }},
        {"", "--diagnostics-format", true, [](Options& o, const std::string& v) { applyDiagnosticsFormat(o, v); },
         true},
        {"", "--scripts-from", true, [](Options& o, const std::string& v) { o.scriptsFrom = v; }},
        {"-I", "--pawn-include", true, [](Options& o, const std::string& v) { o.pawnIncludeDirs.push_back(v); }},
    };
    return values;
}

// The typed text can be echoed whole: it is either a bare option name or a name ending in "=" with
// nothing after it.
void reportMissingValue(Options& options, const std::string& typed) {
    std::cerr << "Error: " << typed << " requires an argument\n";
    markError(options);
}

// Strips blanks at both ends and keeps inner ones; text made only of blanks becomes empty, which
// the --emit parser reports as an empty target.
std::string trimBlanks(const std::string& text) {
    constexpr const char* blanks = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// An unknown option as its message may show it. The value joined by "=" is never echoed: a
// mistyped key option (--script-key=...) would put the key into the log and the diagnostics.
std::string shownOption(const std::string& argument) {
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) {
        return stvcc::shownArgument(argument);
    }
    return stvcc::shownArgument(argument.substr(0, equals)) + " (its value is not shown)";
}

// Keeps the list free of duplicates, so "all,local-raw" or a repeated --emit names each target
// once.
void addTarget(Options& options, EmitTarget target) {
    if (!options.emits(target)) {
        options.emit.push_back(target);
    }
}

}  // namespace

const char* emitTargetName(EmitTarget target) {
    switch (target) {
        case EmitTarget::LocalRaw: return "local-raw";
        case EmitTarget::ServerRaw: return "server-raw";
        case EmitTarget::ServerEnc: return "server-enc";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new target is not handled.
    return "local-raw";
}

bool Options::emits(EmitTarget target) const {
    return std::find(emit.begin(), emit.end(), target) != emit.end();
}

// Reads every element even after a bad one, so all mistakes are reported together; targets
// accepted before or after a bad element stay in the options, and only the return value tells of
// the failure.
bool parseEmitList(const std::string& list, Options& options) {
    bool accepted = true;
    std::size_t position = 0;
    // The test is <= so that a trailing comma yields a last, empty element. For "all," the first
    // pass reads "all" and moves to 4, which equals the size; the second pass finds an empty
    // element and reports it. An empty list is reported the same way, once.
    while (position <= list.size()) {
        std::size_t comma = list.find(',', position);
        if (comma == std::string::npos) {
            comma = list.size();
        }
        const std::string element = trimBlanks(list.substr(position, comma - position));
        position = comma + 1;
        if (element.empty()) {
            std::cerr << "Error: empty --emit target" << EMIT_EXPECTED << "\n";
            accepted = false;
        } else if (element == "local-raw") {
            addTarget(options, EmitTarget::LocalRaw);
        } else if (element == "server-raw") {
            addTarget(options, EmitTarget::ServerRaw);
        } else if (element == "server-enc") {
            addTarget(options, EmitTarget::ServerEnc);
        } else if (element == "all") {
            addTarget(options, EmitTarget::LocalRaw);
            addTarget(options, EmitTarget::ServerRaw);
            addTarget(options, EmitTarget::ServerEnc);
            options.emitAll = true;
        } else {
            std::cerr << "Error: unknown --emit target: " << stvcc::shownArgument(element) << EMIT_EXPECTED << "\n";
            accepted = false;
        }
    }
    // Puts the targets in enumerator order, whatever order they were typed in or spread over
    // several --emit options.
    std::sort(options.emit.begin(), options.emit.end());
    return accepted;
}

// The given mark is set even for a bad value, while the format itself then keeps what it had
// before.
void applyDiagnosticsFormat(Options& options, const std::string& value) {
    options.diagnosticsFormatGiven = true;
    if (value == "text") {
        options.diagnosticsFormat = DiagnosticsFormat::Text;
    } else if (value == "json") {
        options.diagnosticsFormat = DiagnosticsFormat::Json;
    } else if (value.empty()) {
        std::cerr << "Error: empty --diagnostics-format value (expected text or json)\n";
        markError(options);
    } else {
        std::cerr << "Error: unknown --diagnostics-format value: " << stvcc::shownArgument(value)
                  << " (expected text or json)\n";
        markError(options);
    }
}

// Tries each argument as a flag, then as an option with a value, then as an unknown option if it
// starts with a dash, and otherwise takes it as the input. Errors are printed as they are met and
// recorded in the returned options, so the caller must check argError before using the rest.
Options parseArgs(int argc, const char* const* argv) {
    Options options;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index] != nullptr ? argv[index] : "";

        const auto flag = std::find_if(flagOptions().begin(), flagOptions().end(),
                                       [&](const FlagOption& f) { return f.name == argument; });
        if (flag != flagOptions().end()) {
            flag->apply(options);
            continue;
        }

        bool handled = false;
        for (const ValueOption& option : valueOptions()) {
            if (argument == option.longName || (!option.shortName.empty() && argument == option.shortName)) {
                if (index + 1 >= argc) {
                    reportMissingValue(options, argument);
                } else {
                    // The next argument is consumed as the value whatever it looks like: "-o
                    // --debug" sets the output to "--debug" and does not turn debugging on.
                    ++index;
                    option.apply(options, argv[index] != nullptr ? argv[index] : "");
                }
                handled = true;
                break;
            }
            // The "=" belongs to the prefix, so "--logs=x" is not mistaken for --log.
            const std::string prefix = std::string(option.longName) + "=";
            if (option.equalsForm && argument.compare(0, prefix.size(), prefix) == 0) {
                const std::string value = argument.substr(prefix.size());
                // "--log=" is reported here as lacking its argument, while "--emit=" goes to its
                // handler, which words its own message with the accepted values.
                if (value.empty() && !option.checksEmptyItself) {
                    reportMissingValue(options, argument);
                } else {
                    option.apply(options, value);
                }
                handled = true;
                break;
            }
            // -I also takes its directory joined; "-I" alone is the separate form above.
            if (option.shortName == "-I" && argument.size() > 2 && argument.compare(0, 2, "-I") == 0) {
                // "-Iinc" gives "inc".
                option.apply(options, argument.substr(2));
                handled = true;
                break;
            }
        }
        if (handled) {
            continue;
        }

        // A lone "-" also lands here and is refused as an unknown option.
        if (!argument.empty() && argument[0] == '-') {
            std::cerr << "Error: unknown option: " << shownOption(argument) << "\n";
            markError(options);
            continue;
        }
        // With several plain arguments, the last one becomes the input.
        options.input = argument;
    }
    return options;
}

// Level 1, plain -v, yields a default trace; from level 2 the trace carries the level and a
// pointer to std::cerr, which it does not own and which lives as long as the process.
stvcc::cfg::FlowTrace flowTraceOf(const Options& options) {
    if (options.verbosity < 2) {
        return {};
    }
    return stvcc::cfg::FlowTrace{options.verbosity, &std::cerr};
}
