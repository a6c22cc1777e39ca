// The natives file: device natives, constants and types it describes, and the include file made from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/Result.h"
#include "stvcc/scripts/PawnVariableSyntax.h"

// The device's script natives, constants and type names as pawn_natives.json describes them, and
// the include file tessar.inc every script is compiled with.
namespace stvcc::adapters {

struct NativeDef {
    std::int32_t id = 0;
    std::string name;
    std::vector<std::string> params;  // the text of each parameter declaration

    bool operator==(const NativeDef&) const = default;
};

struct TypeDef {
    std::string name;
    std::string def;

    bool operator==(const TypeDef&) const = default;
};

struct EnumDef {
    std::string name;
    std::map<std::string, std::int32_t> values;

    bool operator==(const EnumDef&) const = default;
};

struct DefineDef {
    std::string name;
    std::string value;  // may be empty

    bool operator==(const DefineDef&) const = default;
};

struct NativesDescription {
    PawnVariableSyntax syntax = PawnVariableSyntax::Accessors;
    std::vector<NativeDef> natives;
    std::vector<TypeDef> types;
    std::vector<EnumDef> enums;
    std::vector<DefineDef> defines;

    bool operator==(const NativesDescription&) const = default;
};

// The device natives the standard include float.inc declares only where no natives file did, each
// with float.inc's heading. After a natives file's declaration of one, tessar.inc defines a mark
// that float.inc tests: `declaredMark` when the headings agree (blanks aside), and float.inc then
// leaves the native to the natives file; `differingHeadingMark` otherwise, and float.inc stops the
// compilation with its own message instead of a second declaration. Marks are macros: a `defined`
// test of a function declared later would make the compiler read the script once more.
struct StandardNative {
    const char* name;
    const char* heading;
};
inline constexpr StandardNative STANDARD_INCLUDE_NATIVES[] = {{"strfloat", "Float:strfloat(const string[])"}};
std::string declaredMark(const StandardNative& native);
std::string differingHeadingMark(const StandardNative& native);

// A natives file that does not load, as a diagnostic: the message names the option or the found
// file, the path and why.
inline constexpr std::int32_t NATIVES_FILE_CODE = 402;
Diagnostic nativesFileDiagnostic(const std::string& message);

// Reads the file into `into`, appending: the number of natives it then holds, or "cannot read file",
// "invalid JSON: ...", "unknown variable_substitution: ..." or "malformed entry: ..." (the four lists
// are then empty).
Result<std::size_t, std::string> loadNativesFile(const std::string& path, NativesDescription& into);

// The text of tessar.inc: enums as constants, types and defines as macros, then the natives. Texts
// are written as the file gave them.
std::string generateIncludeText(const NativesDescription& description);

}  // namespace stvcc::adapters
