// Capture of a stream's text into the diagnostics transcript: the stream buffer that feeds it.
#include "stvcc/cli/DiagnosticCapture.h"

#include <string_view>

namespace stvcc {

std::streamsize DiagnosticCapture::Buffer::xsputn(const char* characters, std::streamsize count) {
    if (count <= 0) {
        return 0;
    }
    // freeText itself drops the text while the transcript writes a structured block.
    m_transcript->freeText(std::string_view(characters, static_cast<std::size_t>(count)));
    return count;
}

DiagnosticCapture::Buffer::int_type DiagnosticCapture::Buffer::overflow(int_type character) {
    if (traits_type::eq_int_type(character, traits_type::eof())) {
        return 0;
    }
    const char one = traits_type::to_char_type(character);
    m_transcript->freeText(std::string_view(&one, 1));
    return character;
}

DiagnosticCapture::DiagnosticCapture(std::ostream& stream, DiagnosticTranscript& transcript)
    : m_stream(stream), m_previous(stream.rdbuf()), m_buffer(std::make_unique<Buffer>(transcript)) {
    m_stream.rdbuf(m_buffer.get());
    m_stream.clear();
}

DiagnosticCapture::~DiagnosticCapture() {
    stop();
}

void DiagnosticCapture::stop() {
    if (m_previous == nullptr) {
        return;
    }
    m_stream.rdbuf(m_previous);
    m_stream.clear();
    m_previous = nullptr;
}

}  // namespace stvcc
