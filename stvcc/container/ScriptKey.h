// The script key: its bytes, where they come from (option, file, environment, built in) and how they are read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "stvcc/Result.h"

namespace stvcc {

inline constexpr std::size_t SCRIPT_KEY_SIZE = 32;
using ScriptKeyArray = std::array<std::uint8_t, SCRIPT_KEY_SIZE>;

// The all-zero key: "no encryption" wherever a key is tested.
inline constexpr ScriptKeyArray ZERO_KEY{};

inline constexpr std::string_view SCRIPT_KEY_ENV_VAR = "STAVROLUX_SCRIPT_KEY_HEX";

// Key bytes that are overwritten with zeros when this copy is destroyed, so a secret does not
// linger in freed memory. Copies are independent and wipe themselves too.
struct ScriptKey : ScriptKeyArray {
    ScriptKey() : ScriptKeyArray{} {}
    ScriptKey(const ScriptKeyArray& bytes) : ScriptKeyArray(bytes) {}
    ScriptKey(const ScriptKey&) = default;
    ScriptKey& operator=(const ScriptKey&) = default;
    ~ScriptKey();
};

enum class ScriptKeySource : std::uint8_t {
    HexOption = 0,
    KeyFile = 1,
    Environment = 2,
    BuiltIn = 3,
};

struct ScriptKeyOptions {
    std::string hex;      // --script-key-hex; empty when absent
    std::string keyFile;  // --script-key-file; empty when absent
};

struct ScriptKeySelection {
    ScriptKey key;
    ScriptKeySource source = ScriptKeySource::BuiltIn;
    std::string origin;  // the key file's path, or the environment variable's name
    bool fromOption = false;
    bool isPlaceholder = false;  // the built-in key is all zero bytes

    bool operator==(const ScriptKeySelection&) const = default;
};

// Reads one environment variable; no value when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// Precedence: --script-key-hex, --script-key-file, the environment variable, the built-in key.
// A malformed or unusable source is an error and never falls back to a lower one. No message
// holds key bytes.
Result<ScriptKeySelection, std::string> resolveScriptKey(const ScriptKeyOptions& options);
Result<ScriptKeySelection, std::string> resolveScriptKey(const ScriptKeyOptions& options,
                                                         const EnvironmentLookup& environment);

// 64 hex digits; blanks, tabs, line breaks and colons anywhere are ignored.
bool parseScriptKeyHex(std::string_view text, ScriptKeyArray& key);

// Whether text given on the command line holds what reads as a script key: 64 hex digits in a
// row, counting across the blanks, tabs, line breaks and colons that key text may hold. Messages,
// and so the run log and the JSON diagnostics, never echo such text.
bool readsAsKeyMaterial(std::string_view text);

// The text as a message may show it: itself, or a placeholder when it reads as key material.
std::string shownArgument(std::string_view text);

// An enckey.h-style SCRIPT_ENC_KEY list, 64 hex digits, or 32 raw bytes. Returns an empty text on
// success, else the reason.
std::string parseScriptKeyFile(const std::string& path, ScriptKeyArray& key);

// True when all 32 bytes are zero; false for a null pointer.
bool isZeroScriptKey(const std::uint8_t* key);

std::string describeScriptKeySource(const ScriptKeySelection& selection);

// The note printed after a container failed to decode under this key; no trailing line feed.
std::string describeScriptKeyFailure(const ScriptKeySelection& selection);

}  // namespace stvcc
