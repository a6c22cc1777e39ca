// The diagnostic object of the output documents: optional members only when set.
#include <gtest/gtest.h>

#include "qorcc/wire/DiagnosticJson.h"

namespace {

using namespace qorcc::domain;
using qorcc::wire::diagnosticToJson;

// The code, the position, the detail and the include stack are left out when unset, not written as
// null or empty. The severity is error by default, and Build is written as "qorcc".
TEST(DiagnosticJson, BareDiagnosticHasThreeMembers) {
    Diagnostic d;
    d.message = "m";
    d.source = DiagnosticSource::Build;
    EXPECT_EQ(diagnosticToJson(d).dump(), R"({"message":"m","severity":"error","source":"qorcc"})");
}

TEST(DiagnosticJson, EveryMemberWhenSet) {
    Diagnostic d;
    d.severity = Severity::Warning;
    d.code = "PAWN_WARNING";
    d.message = "symbol is never used: \"x\"";
    d.source = DiagnosticSource::Pawn;
    d.sourceDetail = "main.p";
    d.line = 12;
    // A negative column is written as it is: being set decides whether the member appears, not its
    // value.
    d.column = -1;
    d.includeStack = {"main.p", "project.inc"};
    EXPECT_EQ(diagnosticToJson(d).dump(),
              R"({"code":"PAWN_WARNING","column":-1,"includeStack":["main.p","project.inc"],"line":12,)"
              R"("message":"symbol is never used: \"x\"","severity":"warning","source":"pawn","sourceDetail":"main.p"})");
}

TEST(DiagnosticJson, UnknownSeverityAndSourceTexts) {
    Diagnostic d;
    // The casts make values that match no expected enumerator. They must fall back to "note" and
    // "qorcc" instead of failing.
    d.severity = static_cast<Severity>(7);
    d.source = static_cast<DiagnosticSource>(9);
    const nlohmann::json object = diagnosticToJson(d);
    EXPECT_EQ(object.at("severity"), "note");
    EXPECT_EQ(object.at("source"), "qorcc");
    d.source = DiagnosticSource::Project;
    EXPECT_EQ(diagnosticToJson(d).at("source"), "project");
}

}  // namespace
