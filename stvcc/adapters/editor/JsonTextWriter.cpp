#include "stvcc/adapters/editor/JsonTextWriter.h"

#include <algorithm>

namespace stvcc::adapters::editor {

JsonTextWriter::JsonTextWriter()
    : m_serializer(nlohmann::detail::output_adapter<char, std::string>(m_text), ' ',
                   nlohmann::json::error_handler_t::strict),
      m_scratch(std::string()) {}

void JsonTextWriter::separate() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_hasValues.empty()) return;
    if (m_hasValues.back()) m_text += ',';
    m_hasValues.back() = 1;
}

void JsonTextWriter::open(char bracket) {
    separate();
    m_text += bracket;
    m_hasValues.push_back(0);
}

void JsonTextWriter::close(char bracket) {
    m_hasValues.pop_back();
    m_text += bracket;
}

void JsonTextWriter::key(std::string_view name) {
    separate();
    dumpString(name);
    m_text += ':';
    m_afterKey = true;
}

void JsonTextWriter::string(std::string_view text) {
    separate();
    dumpString(text);
}

void JsonTextWriter::value(const nlohmann::json& value) {
    separate();
    m_serializer.dump(value, false, false, 0);
}

void JsonTextWriter::dumpString(std::string_view text) {
    // Most texts (every key of the documents' own) are printable ASCII, which the library copies
    // as it is; only the others need its escaping and its UTF-8 check.
    const bool plain = std::all_of(text.begin(), text.end(),
                                   [](char c) { return c >= 0x20 && c <= 0x7e && c != '"' && c != '\\'; });
    if (plain) {
        m_text += '"';
        m_text += text;
        m_text += '"';
        return;
    }
    m_scratch.get_ref<std::string&>().assign(text);
    m_serializer.dump(m_scratch, false, false, 0);
}

}  // namespace stvcc::adapters::editor
