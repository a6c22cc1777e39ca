// The pieces every road prints with: the document writer, the failure documents, the sink.
#include <gtest/gtest.h>

#include <sstream>

#include "qorcc/cli/OutputDocument.h"
#include "qorcc/cli/StderrSink.h"

namespace {

using namespace qorcc::cli;

// Checks the exact bytes that the document writer, the failure writers and the stderr sink put on
// a stream. String streams take the place of real output, so key order, spacing and the closing
// line feed are all part of each comparison. Where a test makes several calls on one stream, the
// text builds up and has to be cleared or expected in full.
TEST(Output, DocumentsAreOneSortedLine) {
    std::ostringstream out;
    writeJson({{"zeta", 1}, {"alpha", {{"b", "ü"}, {"a", nlohmann::json::array({2, 1})}}}}, out);
    EXPECT_EQ(out.str(), "{\"alpha\":{\"a\":[2,1],\"b\":\"ü\"},\"zeta\":1}\n");

    out.str("");
    EXPECT_EQ(failEarly(out, "CLI_NO_PROJECT_DIR", "project directory does not exist: ", 2), 2);
    EXPECT_EQ(out.str(),
              "{\"diagnostics\":[{\"code\":\"CLI_NO_PROJECT_DIR\",\"message\":\"project directory does not exist: \","
              "\"severity\":\"error\",\"source\":\"qorcc\"}],\"ok\":false}\n");
}

// A text that is not UTF-8 cannot go into a document, but the last-resort document still can.
TEST(Output, InvalidTextFailsTheDocumentButNotTheLastResort) {
    std::ostringstream out;
    EXPECT_THROW(writeJson({{"message", "bad \xFF"}}, out), nlohmann::json::type_error);
    // The throw comes before the first byte is written, so no half document is left on the stream.
    EXPECT_EQ(out.str(), "");
    // 0xFF never occurs in UTF-8, so it goes out as U+FFFD, the bytes EF BF BD.
    writeInternalFailure("unhandled exception: bad \xFF", out);
    EXPECT_EQ(out.str(),
              "{\"diagnostics\":[{\"code\":\"CLI_INTERNAL_ERROR\",\"message\":\"unhandled exception: bad \xEF\xBF\xBD\","
              "\"severity\":\"error\",\"source\":\"qorcc\"}],\"ok\":false}\n");
}

TEST(Output, SinkEchoesUnderVerboseOnly) {
    std::ostringstream err;
    qorcc::domain::Diagnostic warning;
    warning.severity = qorcc::domain::Severity::Warning;
    warning.code = "HEADER_NAME_TRUNCATED";
    warning.message = "cut";
    StderrSink(false, err).report(warning);
    EXPECT_EQ(err.str(), "");
    StderrSink verbose(true, err);
    verbose.report(warning);
    qorcc::domain::Diagnostic bare;
    // The cast value 9 prints as info, and the empty code still leaves its blank before the colon.
    bare.severity = static_cast<qorcc::domain::Severity>(9);
    bare.message = "m";
    verbose.report(bare);
    EXPECT_EQ(err.str(), "[qorcc] warn HEADER_NAME_TRUNCATED: cut\n[qorcc] info : m\n");
}

}  // namespace
