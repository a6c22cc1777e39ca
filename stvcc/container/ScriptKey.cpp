// The script key: its bytes, where they come from (option, file, environment, built in) and how they are read.
#include "stvcc/container/ScriptKey.h"

#include <cstdlib>
#include <vector>

#include "stvcc/io/RegularFile.h"

// The built-in key comes from the build (CMake cache variable STV_SCRIPT_MASTER_KEY_HEX) and is
// compiled into this source alone.
#ifndef STV_SCRIPT_MASTER_KEY_HEX
#error "STV_SCRIPT_MASTER_KEY_HEX must be defined by the build"
#endif

namespace stvcc {

namespace {

// Picks the 32-byte script key and words the messages that name its source. resolveScriptKey()
// tries the hex option, the key file, the environment variable and the built-in key in that order;
// the first one present decides, and its error ends the search. Hex text goes through
// parseScriptKeyHex(), files through parseScriptKeyFile(), which tells three formats apart. These
// parsers write the caller's key only after the whole input is accepted. The resulting selection
// then feeds the two describe functions.
constexpr int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Stricter than parseScriptKeyHex(): separators are refused, because decodeBuiltInKey() finds
// digits by position.
constexpr bool isBuiltInKeyText(std::string_view hex) {
    if (hex.size() != 2 * SCRIPT_KEY_SIZE) {
        return false;
    }
    for (char c : hex) {
        if (hexValue(c) < 0) {
            return false;
        }
    }
    return true;
}

constexpr std::string_view BUILT_IN_KEY_HEX = STV_SCRIPT_MASTER_KEY_HEX;
// Stops the build on malformed text; otherwise a bad digit would enter the arithmetic below as -1.
static_assert(isBuiltInKeyText(BUILT_IN_KEY_HEX), "the built-in script key must be 64 hex digits");

constexpr ScriptKeyArray decodeBuiltInKey(std::string_view hex) {
    ScriptKeyArray key{};
    for (std::size_t i = 0; i < SCRIPT_KEY_SIZE; ++i) {
        // The high digit comes first: "a7" gives 10 * 16 + 7 = 167.
        key[i] = static_cast<std::uint8_t>(hexValue(hex[2 * i]) * 16 + hexValue(hex[2 * i + 1]));
    }
    return key;
}

constexpr ScriptKeyArray SCRIPT_MASTER_KEY = decodeBuiltInKey(BUILT_IN_KEY_HEX);

// Wider than isKeySeparator(): vertical tabs and form feeds are trimmed from the ends of option
// and environment text, but make it invalid between digits.
constexpr std::string_view ASCII_WHITESPACE = " \t\n\v\f\r";

// Writing through volatile keeps the compiler from dropping the stores as dead when the memory is
// about to be released.
void wipeBytes(void* data, std::size_t size) {
    volatile auto* bytes = static_cast<volatile std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = 0;
    }
}

// Text that held key material is overwritten before its memory goes back to the allocator.
class WipedText {
public:
    WipedText() = default;
    explicit WipedText(std::string text) : m_text(std::move(text)) {}
    // Runs on every way out of the owning scope, so early error returns need no wiping of their
    // own.
    ~WipedText() { wipeBytes(m_text.data(), m_text.size()); }
    // Copying is barred so that the text does not spread to further buffers unnoticed.
    WipedText(const WipedText&) = delete;
    WipedText& operator=(const WipedText&) = delete;

    std::string& text() { return m_text; }

private:
    std::string m_text;
};

// What key text may hold between its digits.
bool isKeySeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ':'; }

// Text of whitespace alone gives an empty string, which resolveScriptKey() treats as an unset
// environment variable.
std::string trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(ASCII_WHITESPACE);
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(ASCII_WHITESPACE);
    return std::string(text.substr(first, last - first + 1));
}

bool isAsciiWhitespace(char c) {
    return ASCII_WHITESPACE.find(c) != std::string_view::npos;
}

// Copies the value at once, since the pointer from getenv() may be invalidated by later changes to
// the environment.
std::optional<std::string> processEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

// Reads the brace list of `#define SCRIPT_ENC_KEY { ... }`.
std::string parseEncKeyHeader(const std::string& content, ScriptKeyArray& key) {
    const std::size_t name = content.find("SCRIPT_ENC_KEY");
    // Takes the first brace after the first mention of the name, wherever that is; comments and
    // preprocessor conditions are not interpreted.
    const std::size_t open = content.find('{', name);
    if (open == std::string::npos) {
        return "no '{' after SCRIPT_ENC_KEY";
    }
    const std::size_t close = content.find('}', open + 1);
    if (close == std::string::npos) {
        return "unterminated byte list, no '}'";
    }
    ScriptKeyArray bytes{};
    std::size_t count = 0;
    std::size_t pos = open + 1;
    for (;;) {
        // Commas and whitespace are interchangeable, so a trailing comma is accepted and "1,,2"
        // counts as two bytes.
        while (pos < close && (isAsciiWhitespace(content[pos]) || content[pos] == ',')) {
            ++pos;
        }
        if (pos >= close) {
            break;
        }
        // Base 0 takes decimal, 0x hexadecimal and leading-zero octal, as many characters as
        // form the number; it cannot run past the closing brace.
        const char* start = content.c_str() + pos;
        char* end = nullptr;
        const long long value = std::strtoll(start, &end, 0);
        if (end == start) {
            wipeBytes(bytes.data(), bytes.size());
            return "byte " + std::to_string(count) + " is not a number";
        }
        // Numbers too large for long long are caught here too, as strtoll() clamps them to its
        // limits.
        if (value < 0 || value > 255) {
            wipeBytes(bytes.data(), bytes.size());
            return "byte " + std::to_string(count) + " is out of range 0..255: " + std::to_string(value);
        }
        // Surplus numbers are counted but not stored, so a list of 40 is reported as 40 without
        // writing past the array.
        if (count < bytes.size()) {
            bytes[count] = static_cast<std::uint8_t>(value);
        }
        ++count;
        pos += static_cast<std::size_t>(end - start);
    }
    if (count != SCRIPT_KEY_SIZE) {
        wipeBytes(bytes.data(), bytes.size());
        return "expected 32 bytes, got " + std::to_string(count);
    }
    key = bytes;
    wipeBytes(bytes.data(), bytes.size());
    return {};
}

}  // namespace

ScriptKey::~ScriptKey() {
    wipeBytes(data(), size());
}

// Counts hex digits in a row; separators leave the count alone and other characters reset it. In
// "key=" followed by 64 digits, the "=" resets it and the digits then reach 64. Longer runs match
// as well, because the test fires at the 64th digit.
bool readsAsKeyMaterial(std::string_view text) {
    std::size_t run = 0;
    for (char c : text) {
        if (isKeySeparator(c)) {
            continue;
        }
        run = hexValue(c) < 0 ? 0 : run + 1;
        if (run == 2 * SCRIPT_KEY_SIZE) {
            return true;
        }
    }
    return false;
}

std::string shownArgument(std::string_view text) {
    return readsAsKeyMaterial(text) ? std::string("<not shown: it reads as a script key>") : std::string(text);
}

// Separators are skipped even between the two digits of one byte. On failure the caller's key is
// left untouched.
bool parseScriptKeyHex(std::string_view text, ScriptKeyArray& key) {
    ScriptKeyArray bytes{};
    std::size_t digits = 0;
    bool valid = true;
    for (char c : text) {
        if (isKeySeparator(c)) {
            continue;
        }
        const int nibble = hexValue(c);
        // A 65th digit is refused here, before it could index past the array.
        if (nibble < 0 || digits >= 2 * SCRIPT_KEY_SIZE) {
            valid = false;
            break;
        }
        std::uint8_t& byte = bytes[digits / 2];
        // An even digit sets the high half and the next one fills the low half: "3" then "c" goes
        // from 0x30 to 0x3c.
        byte = static_cast<std::uint8_t>(digits % 2 == 0 ? nibble << 4 : byte | nibble);
        ++digits;
    }
    valid = valid && digits == 2 * SCRIPT_KEY_SIZE;
    if (valid) {
        key = bytes;
    }
    // Reached on success and failure alike, because the loop breaks out instead of returning.
    wipeBytes(bytes.data(), bytes.size());
    return valid;
}

std::string parseScriptKeyFile(const std::string& path, ScriptKeyArray& key) {
    WipedText content;
    const io::FileReadFailure failure = io::readRegularFile(path, content.text());
    if (failure != io::FileReadFailure::None) {
        return io::fileReadProblem(failure);
    }
    const std::string& text = content.text();
    // A file that mentions the name is judged as a list only; a fault in the list is returned
    // without trying the other formats.
    if (text.find("SCRIPT_ENC_KEY") != std::string::npos) {
        return parseEncKeyHeader(text, key);
    }
    if (parseScriptKeyHex(text, key)) {
        return {};
    }
    // Raw bytes come last and need the exact size: 32 bytes plus a line break make 33 and are
    // refused. Hex text cannot be mistaken for this form, as it needs at least 64 characters.
    if (text.size() == SCRIPT_KEY_SIZE) {
        for (std::size_t i = 0; i < SCRIPT_KEY_SIZE; ++i) {
            key[i] = static_cast<std::uint8_t>(text[i]);
        }
        return {};
    }
    return "expected an enckey.h-style #define SCRIPT_ENC_KEY, 64 hex digits, or 32 raw bytes";
}

bool isZeroScriptKey(const std::uint8_t* key) {
    if (key == nullptr) {
        return false;
    }
    for (std::size_t i = 0; i < SCRIPT_KEY_SIZE; ++i) {
        if (key[i] != 0) {
            return false;
        }
    }
    return true;
}

Result<ScriptKeySelection, std::string> resolveScriptKey(const ScriptKeyOptions& options) {
    return resolveScriptKey(options, processEnvironment);
}

Result<ScriptKeySelection, std::string> resolveScriptKey(const ScriptKeyOptions& options,
                                                         const EnvironmentLookup& environment) {
    // Tested before either source is read, so the conflict is reported even if one of them is
    // malformed.
    if (!options.hex.empty() && !options.keyFile.empty()) {
        return std::string("--script-key-hex and --script-key-file are mutually exclusive");
    }
    ScriptKeySelection selection;
    if (!options.hex.empty()) {
        // An option holding only blanks is not empty, so it gets here, trims to nothing and fails
        // for lack of digits. A blank environment variable is skipped instead.
        WipedText hex(trim(options.hex));
        if (!parseScriptKeyHex(hex.text(), selection.key)) {
            return std::string("--script-key-hex: expected 64 hex digits (32 bytes)");
        }
        selection.source = ScriptKeySource::HexOption;
        selection.fromOption = true;
        return Result<ScriptKeySelection, std::string>::ok(std::move(selection));
    }
    if (!options.keyFile.empty()) {
        const std::string reason = parseScriptKeyFile(options.keyFile, selection.key);
        if (!reason.empty()) {
            // The path is filtered because a key typed after the wrong option would otherwise be
            // echoed in the message.
            return "--script-key-file: " + shownArgument(options.keyFile) + ": " + reason;
        }
        selection.source = ScriptKeySource::KeyFile;
        selection.origin = options.keyFile;
        selection.fromOption = true;
        return Result<ScriptKeySelection, std::string>::ok(std::move(selection));
    }
    const std::string variable(SCRIPT_KEY_ENV_VAR);
    // An empty lookup function is allowed and counts as an unset variable; calling it would throw.
    std::optional<std::string> rawValue = environment ? environment(variable) : std::nullopt;
    if (rawValue) {
        WipedText raw(std::move(*rawValue));
        WipedText value(trim(raw.text()));
        if (!value.text().empty()) {
            if (!parseScriptKeyHex(value.text(), selection.key)) {
                return variable + ": expected 64 hex digits (32 bytes)";
            }
            selection.source = ScriptKeySource::Environment;
            selection.origin = variable;
            return Result<ScriptKeySelection, std::string>::ok(std::move(selection));
        }
    }
    // Reached only when both options are empty and the variable is unset or blank. fromOption
    // keeps its default of false.
    selection.key = SCRIPT_MASTER_KEY;
    selection.source = ScriptKeySource::BuiltIn;
    selection.isPlaceholder = isZeroScriptKey(SCRIPT_MASTER_KEY.data());
    return Result<ScriptKeySelection, std::string>::ok(std::move(selection));
}

std::string describeScriptKeySource(const ScriptKeySelection& selection) {
    switch (selection.source) {
    case ScriptKeySource::HexOption:
        return "--script-key-hex";
    case ScriptKeySource::KeyFile:
        return "--script-key-file " + selection.origin;
    case ScriptKeySource::Environment:
        return selection.origin;
    case ScriptKeySource::BuiltIn:
        return selection.isPlaceholder ? "built-in (zero placeholder)" : "built-in";
    }
    // Reached only if source holds a value outside the enumerators.
    return "unknown";
}

std::string describeScriptKeyFailure(const ScriptKeySelection& selection) {
    const std::string source = describeScriptKeySource(selection);
    // Tests the key's bytes, not isPlaceholder, so the choice of note is the same whichever source
    // supplied the key.
    if (!isZeroScriptKey(selection.key.data())) {
        return "note: decrypted with the script key from " + source +
               "; a different key produces exactly this failure, and so does a file the Configurator saved "
               "with encryption off - such a file is read with an all-zero --script-key-hex";
    }
    return "note: script key from " + source +
           " - an all-zero key means the file is stored as plaintext, so nothing was decrypted; supply the real "
           "key with --script-key-hex or --script-key-file if the file is encrypted";
}

}  // namespace stvcc
