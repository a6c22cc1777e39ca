// What a run reports: the text blocks of the steps, the transcript and its JSON document, the
// capture and the tee on a stream, and the run log.
#include <gtest/gtest.h>

#include <sstream>

#include "stvcc/cli/DiagnosticCapture.h"
#include "stvcc/cli/DiagnosticTranscript.h"
#include "stvcc/cli/DiagnosticsText.h"
#include "stvcc/cli/RunLog.h"
#include "stvcc/cli/StreamTee.h"

namespace stvcc {
namespace {

// Only the file and the start position are filled in, because the text and the JSON checked below
// show nothing else of a span. The remaining fields keep the defaults of Span.
Span at(std::string file, std::uint32_t line, std::uint32_t column) {
    Span span;
    span.file = std::move(file);
    span.startLine = line;
    span.startCol = column;
    return span;
}

// The category is fixed at Syntax since no expected output below mentions it. Leaving out the
// spans gives a diagnostic without a place, which renders as its message line alone.
Diagnostic diagnostic(Severity severity, std::int32_t code, std::string message, std::vector<Span> spans = {}) {
    Diagnostic d(severity, code, std::move(message), DiagnosticCategory::Syntax);
    d.spans = std::move(spans);
    return d;
}

TEST(DiagnosticsText, HeaderSeverityWordsAndEverySpan) {
    EXPECT_EQ(renderDiagnosticsText("", {}), "");
    // The header takes a line of its own, then come one line per diagnostic and one indented line
    // per span. The value 7, cast to a severity, is expected to print the word "error" instead of
    // failing.
    EXPECT_EQ(renderDiagnosticsText("Parse error:",
                                    {diagnostic(Severity::Error, 1, "bad", {at("a.twc", 3, 7), at("b.twc", 1, 1)}),
                                     diagnostic(Severity::Hint, 2, "maybe"),
                                     diagnostic(static_cast<Severity>(7), 3, "odd")}),
              "Parse error:\nerror: bad\n  --> a.twc:3:7\n  --> b.twc:1:1\nhint: maybe\nerror: odd\n");
}

TEST(DiagnosticTranscript, FreeTextLinesAreClassified) {
    struct Case {
        const char* text;
        // The expected objects, already joined by commas, as they stand inside the "diagnostics"
        // array. It is empty when the text yields no entry.
        std::string entries;
    };
    // A prefix such as "warning: " sets the severity and is cut off, and "note: " becomes info.
    // "ERROR: " is not taken for a prefix, so that line stays whole and falls back to error. An
    // indented line joins the entry before it with a newline, but with no entry before it, it
    // starts one and keeps its spaces. Blank lines and the carriage return disappear. The stray
    // byte 0xFF turns into U+FFFD (EF BF BD), while the valid pair C3 A9 passes through.
    const Case cases[] = {
        {"", ""},
        {"warning: x\n  more\n", R"({"severity":"warning","code":null,"message":"x\n  more"})"},
        {"note: n\n[CFG:LOOPS] l\nERROR: e\nError: ",
         R"({"severity":"info","code":null,"message":"n"},{"severity":"info","code":null,"message":"[CFG:LOOPS] l"},)"
         R"({"severity":"error","code":null,"message":"ERROR: e"},{"severity":"error","code":null,"message":""})"},
        {"a\r\n\r\n   \n", R"({"severity":"error","code":null,"message":"a"})"},
        {"  starts indented\nerror: e  ", R"({"severity":"error","code":null,"message":"  starts indented"},)"
                                          R"({"severity":"error","code":null,"message":"e  "})"},
        {"caf\xC3\xA9 \xFF", "{\"severity\":\"error\",\"code\":null,\"message\":\"caf\xC3\xA9 \xEF\xBF\xBD\"}"},
    };
    for (const Case& c : cases) {
        // A fresh transcript per case matters: an indented first line would otherwise continue the
        // last entry of the case before.
        DiagnosticTranscript transcript;
        transcript.freeText(c.text);
        EXPECT_EQ(transcript.toJson(2), std::string(R"({"formatVersion":1,"exitCode":2,"diagnostics":[)") + c.entries +
                                            "]}")
            << c.text;
    }
}

TEST(DiagnosticTranscript, StructuredSegmentsKeepTheirPlaceAndOnlyTheFirstSpan) {
    DiagnosticTranscript transcript;
    transcript.freeText("warning: before\n");
    std::ostringstream sink;
    transcript.structured(sink, "Parse error:",
                          {diagnostic(Severity::Error, 625, "bad", {at("a.twc", 4, 13), at("b.twc", 9, 9)}),
                           diagnostic(Severity::Warning, 626, "unplaced", {at("a.twc", 0, 0)}),
                           diagnostic(Severity::Info, 1, "no file", {at("", 2, 3)})});
    // A continuation after a structured segment starts an entry of its own.
    transcript.freeText("  after\n");
    // The text form prints all spans as they are, even the position 0:0 and the empty file name.
    // The JSON further down is stricter with the same input.
    EXPECT_EQ(sink.str(), "Parse error:\nerror: bad\n  --> a.twc:4:13\n  --> b.twc:9:9\nwarning: unplaced\n"
                          "  --> a.twc:0:0\ninfo: no file\n  --> :2:3\n");
    // Structured diagnostics are not part of text(). It holds the free text from both sides of
    // them, run together.
    EXPECT_EQ(transcript.text(), "warning: before\n  after\n");
    EXPECT_EQ(renderDiagnosticsJson(transcript, 1),
              R"({"formatVersion":1,"exitCode":1,"diagnostics":[)"
              R"({"severity":"warning","code":null,"message":"before"},)"
              R"({"severity":"error","code":625,"message":"bad","location":{"file":"a.twc","line":4,"column":13}},)"
              R"({"severity":"warning","code":626,"message":"unplaced"},)"
              R"({"severity":"info","code":1,"message":"no file","location":{"line":2,"column":3}},)"
              R"({"severity":"error","code":null,"message":"  after"}]})");
}

TEST(DiagnosticCapture, RecordsEverythingAndDropsTheRenderedBlockOfAStructuredReport) {
    std::ostringstream stream;
    stream << "kept ";
    DiagnosticTranscript transcript;
    {
        // From here until stop(), what is written to the stream goes to the transcript and does
        // not reach the stream's own buffer.
        DiagnosticCapture capture(stream, transcript);
        stream << "error: one" << '\n';
        // The report is rendered into the very stream being captured. Its text must not come back
        // as free text, or the diagnostic would be recorded twice.
        transcript.structured(stream, "Header:", {diagnostic(Severity::Error, 5, "structured")});
        stream << "note: two\n" << std::flush;
        capture.stop();
        stream << "after ";
        // A second stop() has to do nothing. The destructor runs after it as well, when the block
        // closes, and "end" must still reach the stream.
        capture.stop();
    }
    stream << "end";
    EXPECT_EQ(stream.str(), "kept after end");
    EXPECT_EQ(transcript.text(), "error: one\nnote: two\n");
    // The three segments are the free text before the report, the report itself and the free text
    // after it, so their order survives.
    ASSERT_EQ(transcript.segments().size(), 3u);
    EXPECT_EQ(transcript.segments()[1].diagnostics.size(), 1u);
}

TEST(StreamTee, CopiesWhilePassingOn) {
    std::ostringstream stream;
    StreamTee tee(stream);
    stream << "seen " << 42 << '\n' << std::flush;
    tee.stop();
    stream << "not copied";
    // Stopping twice must neither disturb the stream nor add "not copied" to the captured text.
    tee.stop();
    EXPECT_EQ(tee.captured(), "seen 42\n");
    EXPECT_EQ(stream.str(), "seen 42\nnot copied");
}

TEST(RunLog, RendersItsSections) {
    RunLog log("prog.twc", "stvcc 2.4.0");
    log.addArtifact("local-raw", {1, 2, 3});
    EXPECT_EQ(log.render(0),
              "stvcc-log 2\ncompiler: stvcc 2.4.0\ninput: prog.twc\n[diagnostics]\n[artifacts]\n"
              "local-raw: crc32=55bc801d size=3\n[outcome]\nresult: success\nexit: 0\n");

    RunLog failed("p.tws", "c");
    // This text lacks a final newline. The log has to supply one, or the "[artifacts]" marker
    // would be glued to the end of the message.
    failed.setDiagnostics("Error: no newline");
    failed.addArtifact("x", {0x00});
    EXPECT_EQ(failed.render(1),
              "stvcc-log 2\ncompiler: c\ninput: p.tws\n[diagnostics]\nError: no newline\n[artifacts]\n"
              "x: crc32=d202ef8d size=1\n[outcome]\nresult: failure\nexit: 1\n");
}

TEST(RunLog, WriteErrorsAreReported) {
    // On Linux /dev/full opens normally and fails on writing, so it reaches the "cannot write"
    // branch. The missing directory below fails on opening and gives "cannot create".
    EXPECT_EQ(writeRunLog("/dev/full", "text"), "cannot write log file: /dev/full: No space left on device");
    EXPECT_EQ(writeRunLog("/nonexistent-dir/x.log", "text"),
              "cannot create log file: /nonexistent-dir/x.log: No such file or directory");
}

}  // namespace
}  // namespace stvcc
