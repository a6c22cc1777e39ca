// Capture of a stream's text into the diagnostics transcript, until stopped.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>

#include "stvcc/cli/DiagnosticTranscript.h"

namespace stvcc {

// Redirects a stream into a transcript until stopped; nothing reaches the stream's own buffer
// meanwhile.
class DiagnosticCapture {
public:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(DiagnosticTranscript& transcript) : m_transcript(&transcript) {}

    protected:
        std::streamsize xsputn(const char* characters, std::streamsize count) override;
        int_type overflow(int_type character) override;

    private:
        DiagnosticTranscript* m_transcript;
    };

    DiagnosticCapture(std::ostream& stream, DiagnosticTranscript& transcript);
    ~DiagnosticCapture();
    DiagnosticCapture(const DiagnosticCapture&) = delete;
    DiagnosticCapture& operator=(const DiagnosticCapture&) = delete;

    void stop();

private:
    std::ostream& m_stream;
    std::streambuf* m_previous;
    std::unique_ptr<Buffer> m_buffer;
};

}  // namespace stvcc
