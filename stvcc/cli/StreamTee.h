// A copy of everything written to a stream, taken while it passes on unchanged.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace stvcc {

// Copies everything written to a stream while passing it on unchanged, until stopped.
class StreamTee {
public:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(std::streambuf* forward) : m_forward(forward) {}
        const std::string& captured() const { return m_captured; }

    protected:
        int sync() override;
        std::streamsize xsputn(const char* characters, std::streamsize count) override;
        int_type overflow(int_type character) override;

    private:
        std::streambuf* m_forward;
        std::string m_captured;
    };

    explicit StreamTee(std::ostream& stream);
    ~StreamTee();
    StreamTee(const StreamTee&) = delete;
    StreamTee& operator=(const StreamTee&) = delete;

    void stop();
    std::string captured() const;

private:
    std::ostream& m_stream;
    std::streambuf* m_previous;
    std::unique_ptr<Buffer> m_buffer;
};

}  // namespace stvcc
