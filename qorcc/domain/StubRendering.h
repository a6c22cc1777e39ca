// Declares the rendering of handler parameter lists and stubs that synchronisation writes into main.p.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qorcc/domain/LineEnding.h"
#include "qorcc/domain/Project.h"
#include "qorcc/domain/ScriptSymbols.h"

// The Pawn text that stub synchronisation writes into main.p: parameter lists and handler stubs.
namespace qorcc::domain {

enum class StubKeyword : std::uint32_t {
    Public = 0,
    Event = 1,
};

enum class StubBodyKind : std::uint32_t {
    Plain = 0,
    LiveDataCallback = 1,
    ArchiveCallback = 2,
};

struct StubFieldInfo {
    std::string name;
    bool isString = false;  // the field's type is STRING, so its placeholder value is ""

    bool operator==(const StubFieldInfo&) const = default;
};

// What a callback body names; each body kind reads only its own members.
struct StubBodyContext {
    std::vector<StubFieldInfo> liveDataFields;
    std::string archiveName;
    std::vector<StubFieldInfo> archiveFields;

    bool operator==(const StubBodyContext&) const = default;
};

// A signature that declares no parameter: no argument, or one cell without a name.
bool isEmptySignature(const std::vector<SignatureArg>& signature);

// The form a declared argument takes in the script: a string is an array there, and a code
// outside the table a cell.
ParamType paramTypeOf(SignatureArgType type);

// One parameter as Pawn writes it, by the form it takes in the script: "id", "s[]", "Float:t",
// "Fixed:x".
std::string renderTypedParam(std::string_view name, ParamType type);

// A declared argument the same way; absent without a name.
std::optional<std::string> renderParam(const SignatureArg& arg);

// The parameters joined by ", "; empty for an empty signature, absent when one argument has no
// name.
std::optional<std::string> renderParamList(const std::vector<SignatureArg>& signature);

// The head, braces and body of a handler, every line ended by the given break.
std::string renderStubBlock(std::string_view name, std::string_view paramList, LineEnding ending, StubKeyword keyword,
                            StubBodyKind body, const StubBodyContext& context);

}  // namespace qorcc::domain
