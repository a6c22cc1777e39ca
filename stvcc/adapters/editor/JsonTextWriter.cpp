// Writing compact JSON text member by member, scalars through the JSON library's writer.
#include "stvcc/adapters/editor/JsonTextWriter.h"

#include <algorithm>
#include <array>

namespace stvcc::adapters::editor {
namespace {

// The bytes the library writes as they are: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> PLAIN_BYTES = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c <= 0x7e; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
}();

}  // namespace

JsonTextWriter::JsonTextWriter(std::size_t expectedBytes)
    : m_serializer(nlohmann::detail::output_adapter<char, std::string>(m_serialized), ' ',
                   nlohmann::json::error_handler_t::strict),
      m_scratch(std::string()) {
    m_text.reserve(expectedBytes);
}

void JsonTextWriter::separate() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_hasValues.empty()) return;
    if (m_hasValues.back()) put(',');
    m_hasValues.back() = 1;
}

void JsonTextWriter::open(char bracket) {
    separate();
    put(bracket);
    m_hasValues.push_back(0);
}

void JsonTextWriter::close(char bracket) {
    m_hasValues.pop_back();
    put(bracket);
}

void JsonTextWriter::key(std::string_view name) {
    separate();
    if (!appendPlain(name, "\":")) {
        dumpString(name);
        put(':');
    }
    m_afterKey = true;
}

void JsonTextWriter::string(std::string_view text) {
    separate();
    if (!appendPlain(text, "\"")) dumpString(text);
}

void JsonTextWriter::value(const nlohmann::json& value) {
    separate();
    m_serializer.dump(value, false, false, 0);
    takeSerialized();
}

bool JsonTextWriter::appendPlain(std::string_view text, std::string_view closing) {
    // Most texts (every key of the documents' own) are printable ASCII, which the library copies
    // as it is; only the others need its escaping and its UTF-8 check. The text is copied as it
    // is checked, in one pass, and counted as written only when it passes.
    const std::size_t length = 1 + text.size() + closing.size();
    if (m_text.size() - m_used < length) grow(length);
    char* out = m_text.data() + m_used;
    *out++ = '"';
    bool plain = true;
    for (const char c : text) {
        *out++ = c;
        plain &= PLAIN_BYTES[static_cast<unsigned char>(c)];
    }
    if (!plain) return false;
    for (const char c : closing) *out++ = c;
    m_used += length;
    return true;
}

void JsonTextWriter::dumpString(std::string_view text) {
    m_scratch.get_ref<std::string&>().assign(text);
    m_serializer.dump(m_scratch, false, false, 0);
    takeSerialized();
}

void JsonTextWriter::takeSerialized() {
    put(m_serialized);
    m_serialized.clear();
}

void JsonTextWriter::grow(std::size_t more) {
    // The string's own capacity grows geometrically; the room made here is only what the next
    // texts need, since it is filled (and so takes memory) at once.
    constexpr std::size_t ROOM = 64 * 1024;
    m_text.resize(m_used + more + ROOM);
}

}  // namespace stvcc::adapters::editor
