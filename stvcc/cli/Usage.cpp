// The usage text and the version banner of stvcc.
#include "stvcc/cli/Usage.h"

#include <initializer_list>
#include <iostream>
#include <sstream>

namespace {

// Lays out the help text and the version banner. Options pass through a two-column helper and
// paragraphs through an indenting one, both writing to whatever stream they are given. The help is
// gathered in a string stream and reaches standard output in one piece at the end, while the
// banner is written directly. The texts are plain literals, so a change in how options behave has
// to be carried over here by hand.
constexpr std::size_t DESCRIPTION_COLUMN = 24;  // zero-based: descriptions start at column 25

// "  <option>" with its description beside it when the option leaves room, else below it.
void optionLine(std::ostream& out, const std::string& option, std::initializer_list<const char*> description) {
    const std::string head = "  " + option;
    bool first = true;
    if (head.size() < DESCRIPTION_COLUMN) {
        out << head << std::string(DESCRIPTION_COLUMN - head.size(), ' ');
    } else {
        out << head << "\n";
        // The output is now at the start of a fresh line, so even the first description line needs
        // the padding. In the other branch the head has already filled that space.
        first = false;
    }
    for (const char* line : description) {
        if (!first) {
            out << std::string(DESCRIPTION_COLUMN, ' ');
        }
        out << line << "\n";
        first = false;
    }
}

// Nothing is wrapped here: each element becomes one line behind two spaces, so callers break long
// text themselves.
void prose(std::ostream& out, std::initializer_list<const char*> lines) {
    for (const char* line : lines) {
        out << "  " << line << "\n";
    }
}

}  // namespace

void printVersion() {
    std::cout << "stvcc " << STVCC_VERSION << " (standalone)\n"
              << "Stavrolux Compiler for Tessarwind devices\n"
              << "TWC + TWS support\n";
}

// The program text is printed exactly as passed in, both in the usage line and before each
// example; the spaces that follow it come from the literals.
void printUsage(const std::string& programText) {
    std::ostringstream out;
    out << "Usage: " << programText << " [options] <input.twc|input.tws>\n\n";

    out << "Formats:\n";
    prose(out, {".tws - encrypted JSON (from GUI configurator)", ".twc - C-like text (Tessarwind C)"});
    out << "\n";

    out << "Options:\n";
    // Each element of the braced list is one output line in the description column. Continuation
    // lines are therefore separate strings, without padding or line ends of their own.
    optionLine(out, "-o, --output <file>", {"Output file (default: <input>.bin)"});
    optionLine(out, "-s, --schema <file>", {"Schema JSON file (optional, uses built-in schema)"});
    optionLine(out, "--local-const <file>", {"localConst.json file (optional, auto-discovered)"});
    optionLine(out, "--pawn-natives <file>", {"pawn_natives.json file (optional, auto-discovered)"});
    optionLine(out, "--script-key-hex <hex>", {"XTEA3 script key, 64 hex digits"});
    // The accepted forms agree in size: 64 hex digits encode the same 32 bytes that the raw form
    // holds directly.
    optionLine(out, "--script-key-file <file>", {"XTEA3 key file: enckey.h-style #define,", "64 hex digits, or 32 raw bytes"});
    optionLine(out, "--emit <list>", {"Artifacts to write: local-raw, server-raw,", "server-enc, all (default: local-raw)"});
    optionLine(out, "--algorithm-name <name>", {"Name stored in the server trailer, max 8 bytes"});
    optionLine(out, "--deterministic-fill", {"Zero padding and 0xFF trailer filler, for", "reproducible artifacts"});
    optionLine(out, "--log <file>", {"Write a log of this run to <file>"});
    optionLine(out, "--diagnostics-format <text|json>",
               {"How stderr reports the run (default: text);", "json writes one JSON document and nothing else"});
    optionLine(out, "-v, --verbose", {"Verbose output"});
    optionLine(out, "-h, --help", {"Show this help"});
    optionLine(out, "--version", {"Show version"});
    out << "\n";

    out << "Server mode:\n";
    optionLine(out, "--server", {"Run as JSON-RPC 2.0 server (stdin/stdout)"});
    out << "\n";

    out << "Conversion modes:\n";
    optionLine(out, "--to-twc", {"Convert TWS to TWC format"});
    optionLine(out, "--to-tws", {"Update a .tws container's scripts from <name>.p", "files, carrying everything else over unchanged"});
    optionLine(out, "--scripts-from <dir>", {"Directory the <name>.p files are read from", "(default: the directory of the input .tws)"});
    optionLine(out, "--plaintext", {"Confirm writing an encrypted input back as an", "open file - the only form --to-tws can write"});
    out << "\n";

    out << "Validation options:\n";
    optionLine(out, "--ignore-type-errors", {"Treat type mismatches as warnings (for legacy TWS)"});
    optionLine(out, "--debug", {"Build PAWN scripts with debug symbols (-d2:", "AMX_FLAG_DEBUG + line/symbol tables for the step-debugger)"});
    out << "\n";

    out << "PAWN compilation options:\n";
    optionLine(out, "--pawn-include PATH", {"Additional include path for PAWN (can be repeated;", "--pawn-include=PATH is accepted too)"});
    optionLine(out, "-I PATH, -IPATH", {"Alias for --pawn-include"});
    out << "\n";

    out << "Configuration files:\n";
    // The commas between these strings matter: adjacent literals without one are joined by the
    // compiler, which would merge two help lines into one without an error.
    prose(out, {
        "--schema=FILE, --local-const=FILE and --pawn-natives=FILE are accepted too;",
        "an empty value is an error, not a fallback to the default.",
        "A file selected explicitly must exist and be valid: there is no fallback",
        "to the discovered default.",
        "Without these options localConst.json and pawn_natives.json are searched",
        "next to the executable (config/, share/stvcc/config/) and in ./config/.",
        "--pawn-natives is rejected with --server.",
    });
    out << "\n";

    out << "Artifacts:\n";
    // As an example of the naming described here, -o out.bin gives the stem out. Asking for
    // server-raw and server-enc then names out.srv.raw.bin and out.srv.enc.bin, while --emit=all
    // names the three stem files plus out.bin itself, four in total.
    prose(out, {
        "--emit takes a comma-separated list; repeating --emit appends to it.",
        "One target is written to exactly the -o path. Two or more targets switch",
        "to <stem>.lcl.raw.bin, <stem>.srv.raw.bin, <stem>.srv.enc.bin, where <stem>",
        "is the -o path without its .bin.",
        "--emit=all writes those three and, in addition, the -o path itself",
        "holding the server-enc bytes.",
        "Without --emit the output is the device image at the -o path.",
        "server-enc needs a usable script key: the all-zero placeholder key is",
        "refused rather than written.",
    });
    out << "\n";

    out << "Updating a container (--to-tws):\n";
    // The option list above gives -o a default of <input>.bin, but this mode is documented as
    // requiring it. Keep the two statements in step when either changes, and likewise the
    // --plaintext entry, which is explained further here.
    prose(out, {
        "--to-tws reads the .tws, replaces the source of every script variable",
        "with <name>.p from the scripts directory and writes the container back.",
        "Diagram coordinates, wiring, page names and variables are carried over",
        "untouched: the container is edited rather than rebuilt from the program,",
        "since a program rebuilt from program text has no geometry to restore.",
        "A script variable without a file of its own stops the run; nothing is",
        "written unless every script has a source.",
        "The output is an open text-JSON .tws, the one form both configurators",
        "read (their encrypted branch expects Qt Binary JSON, which is not",
        "written); an encrypted input therefore needs --plaintext, which confirms",
        "that losing the encryption is wanted.",
        "-o is required; it may name the input, but not a file the same run reads,",
        "nor a directory.",
        "--schema and --local-const are refused: the container is edited, not compiled.",
    });
    out << "\n";

    out << "Run log:\n";
    // The restriction with --server is stated here, and the one for --pawn-natives under the
    // configuration files; the --server entry itself mentions neither, so a new restriction
    // belongs with the option it limits.
    prose(out, {
        "--log <file> writes one file describing the run: what the compiler said,",
        "the CRC32 and size of the compiled image, and how the run ended (result",
        "and exit code).",
        "Without --log no such file is written and standard output carries only",
        "the output path.",
        "The log file is truncated like -o; it may not be the input or an output",
        "of the same run (refused). --log is rejected with --server.",
    });
    out << "\n";

    out << "Script key:\n";
    // The sources are listed from strongest to weakest. As the two options exclude each other, the
    // order matters between an option, the environment variable and the built-in key. The fallback
    // line means that a bad key ends the search instead of passing it on to the next source.
    prose(out, {
        "The XTEA3 key that decrypts .tws input. Precedence: --script-key-hex,",
        "--script-key-file, STAVROLUX_SCRIPT_KEY_HEX, then the key built into the",
        "program. The two options exclude each other.",
        "A malformed key or an unreadable key file is an error, with no fallback.",
        "The server accepts these options for direct container imports.",
        "The key is never printed.",
    });
    out << "\n";

    out << "Examples:\n";
    // Each example starts with a space because the program text is printed directly before it:
    // with "stvcc" the first line reads "  stvcc program.twc -o program.bin".
    for (const char* example : {" program.twc -o program.bin", " program.tws --to-twc -o program.twc",
                                " program.tws --to-tws --scripts-from ./src -o updated.tws",
                                " program.twc --pawn-natives ./target/pawn_natives.json -o program.bin",
                                " program.twc --emit=all --deterministic-fill -o program.bin",
                                " program.twc -o program.bin --log program.log"}) {
        out << "  " << programText << example << "\n";
    }
    out << "\n";
    // Nothing has been shown before this point. The text goes out without an explicit flush, which
    // is left to the stream.
    std::cout << out.str();
}
