// ScriptId: the 16-byte script id, read from hex or hyphenated text and written hyphenated.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stvcc::config {

using ScriptId = std::array<std::uint8_t, 16>;

// 32 hex digits, or the 36-character 8-4-4-4-12 form; hex digits in either case.
std::optional<ScriptId> parseScriptId(std::string_view text);

// The 8-4-4-4-12 form in lower case.
std::string formatScriptId(const ScriptId& id);

// All zero means no id is set; callers refuse it.
bool isZeroScriptId(const ScriptId& id);

}  // namespace stvcc::config
