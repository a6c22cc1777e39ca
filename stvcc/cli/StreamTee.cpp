// A copy of everything written to a stream: the stream buffer that keeps and forwards it.
#include "stvcc/cli/StreamTee.h"

namespace stvcc {

// Installs a capturing buffer in a stream and puts the former one back on stop. Bulk writes and
// single characters alike are appended to the copy first and then forwarded, so the copy keeps
// text that the forward buffer fails to take.
int StreamTee::Buffer::sync() {
    return m_forward != nullptr ? m_forward->pubsync() : 0;
}

std::streamsize StreamTee::Buffer::xsputn(const char* characters, std::streamsize count) {
    if (count > 0) {
        m_captured.append(characters, static_cast<std::size_t>(count));
    }
    return m_forward != nullptr ? m_forward->sputn(characters, count) : count;
}

StreamTee::Buffer::int_type StreamTee::Buffer::overflow(int_type character) {
    // An eof argument carries no character to keep; 0 differs from eof and so reports success.
    if (traits_type::eq_int_type(character, traits_type::eof())) {
        return 0;
    }
    m_captured.push_back(traits_type::to_char_type(character));
    return m_forward != nullptr ? m_forward->sputc(traits_type::to_char_type(character)) : character;
}

StreamTee::StreamTee(std::ostream& stream)
    : m_stream(stream), m_previous(stream.rdbuf()), m_buffer(std::make_unique<Buffer>(stream.rdbuf())) {
    m_stream.rdbuf(m_buffer.get());
    m_stream.clear();
}

StreamTee::~StreamTee() {
    stop();
}

void StreamTee::stop() {
    // After an explicit stop the destructor's call returns here.
    if (m_previous == nullptr) {
        return;
    }
    m_stream.rdbuf(m_previous);
    m_stream.clear();
    m_previous = nullptr;
}

std::string StreamTee::captured() const {
    return m_buffer->captured();
}

}  // namespace stvcc
