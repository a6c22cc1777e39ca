// The text that stub synchronisation writes into main.p: line breaks, parameter lists, stubs,
// byte-range splices and appends.
#include <gtest/gtest.h>

#include "qorcc/domain/LineEnding.h"
#include "qorcc/domain/StubRendering.h"
#include "qorcc/domain/TextSplicing.h"

namespace {

using namespace qorcc::domain;
using T = SignatureArgType;

// Pins the text steps behind stub generation: choosing the line break, rendering parameters and a
// stub body, and putting the result into a script by splice or append. The pieces are tested
// separately, with the output of one step, such as a parameter list or a line ending, given by
// hand as input to the next. Whole strings are compared, so indentation and line breaks count as
// much as the words.
TEST(StubText, DominantLineEnding) {
    const struct {
        const char* text;
        LineEnding expected;
    } rows[] = {
        {"", LineEnding::LF},
        {"no break", LineEnding::LF},
        {"a\rb\rc", LineEnding::LF},  // lone carriage returns do not count
        {"a\nb", LineEnding::LF},
        {"a\r\nb", LineEnding::CRLF},
        {"a\r\nb\nc", LineEnding::CRLF},  // a tie goes to CRLF
        {"a\r\nb\r\nc\nd", LineEnding::CRLF},
        {"a\r\nb\nc\nd", LineEnding::LF},
        {"\na", LineEnding::LF},  // a line feed at offset 0
        {"a\r\r\n", LineEnding::CRLF},
    };
    // Pairs of CR and LF are counted against bare line feeds, and a text with neither gets LF.
    // "a\r\nb\nc" has one of each and goes to CRLF. A line feed at offset 0 has no byte before it
    // to look at, and in "\r\r\n" only the second carriage return belongs to the pair.
    for (const auto& row : rows) EXPECT_EQ(detectDominantLineEnding(row.text), row.expected) << row.text;
    EXPECT_EQ(lineBreak(LineEnding::LF), "\n");
    EXPECT_EQ(lineBreak(LineEnding::CRLF), "\r\n");
}

TEST(StubText, ParameterLists) {
    const auto arg = [](T type, std::optional<std::string> name) { return SignatureArg{type, std::move(name)}; };
    const struct {
        const char* label;
        std::vector<SignatureArg> signature;
        // An empty optional means that the list cannot be written, while an empty string is a
        // valid list without parameters.
        std::optional<std::string> expected;
    } rows[] = {
        {"none", {}, ""},
        {"one anonymous cell declares none", {arg(T::FST_CELL, std::nullopt)}, ""},
        {"one cell with an empty name declares none", {arg(T::FST_CELL, "")}, ""},
        {"one anonymous array", {arg(T::FST_ARRAY, std::nullopt)}, std::nullopt},
        {"every form", {arg(T::FST_CELL, "id"), arg(T::FST_FLOAT, "t"), arg(T::FST_STRING, "s")}, "id, Float:t, s[]"},
        {"array and fixed", {arg(T::FST_ARRAY, "data"), arg(T::FST_FIXED, "x")}, "data[], Fixed:x"},
        {"an unknown code is a cell", {arg(static_cast<T>(9), "n"), arg(T::FST_CELL, "m")}, "n, m"},
        {"one anonymous among named", {arg(T::FST_CELL, "a"), arg(T::FST_CELL, std::nullopt)}, std::nullopt},
    };
    // A missing name makes the whole list fail, since a parameter cannot be declared without one.
    // The exception is a single unnamed cell, which stands for no parameters; a single unnamed
    // array does not.
    for (const auto& row : rows) EXPECT_EQ(renderParamList(row.signature), row.expected) << row.label;
}

TEST(StubText, ArchiveCallbackStub) {
    StubBodyContext context;
    context.archiveName = "trips";
    // The flag beside each name picks the placeholder value: 0 for false and an empty string
    // literal for true.
    context.archiveFields = {{"km", false}, {"driver", true}};
    // All fields go into one call as name and value pairs, with a comma after each pair but the
    // last, which closes the call.
    EXPECT_EQ(renderStubBlock("onArchive", "", LineEnding::LF, StubKeyword::Public, StubBodyKind::ArchiveCallback, context),
              "public onArchive()\n"
              "{\n"
              "    // archive callback \u2014 подписать в start():\n"
              "    //   SetTimer(0, \"onArchive\", 10000, true);\n"
              "    new clientId = GetVar(\"_arch_trips_id\");\n"
              "    ArchiveWriteData(clientId,\n"
              "        \"km\", 0,\n"
              "        \"driver\", \"\");\n"
              "}\n");
    // An empty context still gives a complete stub, with bracketed placeholders for the archive
    // and the field that the user fills in.
    EXPECT_EQ(renderStubBlock("w", "", LineEnding::LF, StubKeyword::Public, StubBodyKind::ArchiveCallback, {}),
              "public w()\n{\n    // archive callback \u2014 подписать в start():\n"
              "    //   SetTimer(0, \"w\", 10000, true);\n"
              "    new clientId = GetVar(\"_arch_<archive>_id\");\n"
              "    ArchiveWriteData(clientId, \"<field>\", 0);\n}\n");
}

TEST(StubText, PlainAndLiveDataStubs) {
    // The parameter list is put between the parentheses as it stands, and the chosen line break is
    // used throughout the block.
    EXPECT_EQ(renderStubBlock("onPing", "a, b[]", LineEnding::CRLF, StubKeyword::Event, StubBodyKind::Plain, {}),
              "event onPing(a, b[])\r\n{\r\n    // TODO: implement\r\n    return 0;\r\n}\r\n");
    // Any other body kind renders the plain body.
    EXPECT_EQ(renderStubBlock("f", "", LineEnding::LF, StubKeyword::Public, static_cast<StubBodyKind>(7), {}),
              "public f()\n{\n    // TODO: implement\n    return 0;\n}\n");

    // Starts without fields, so the stub falls back to one sample call with the name "field".
    StubBodyContext context;
    EXPECT_EQ(renderStubBlock("onLive", "", LineEnding::LF, StubKeyword::Public, StubBodyKind::LiveDataCallback, context),
              "public onLive()\n{\n    // livedata callback \u2014 firmware вызывает без аргументов\n"
              "    WriteLiveData(\"field\", 0);\n}\n");
    // Unlike the archive stub, each field here gets a call of its own.
    context.liveDataFields = {{"speed", false}, {"driver", true}};
    EXPECT_EQ(renderStubBlock("onLive", "", LineEnding::LF, StubKeyword::Public, StubBodyKind::LiveDataCallback, context),
              "public onLive()\n{\n    // livedata callback \u2014 firmware вызывает без аргументов\n"
              "    WriteLiveData(\"speed\", 0);\n    WriteLiveData(\"driver\", \"\");\n}\n");
}

TEST(StubText, ByteRangeSplices) {
    const struct {
        std::uint32_t start;
        std::uint32_t end;
        const char* expected;
    } rows[] = {
        {2, 4, "abXYef"},  {0, 0, "XYabcdef"}, {6, 6, "abcdefXY"}, {3, 3, "abcXYdef"},
        {0, 6, "XY"},      {4, 2, "abcdef"},   {2, 7, "abcdef"},   {7, 7, "abcdef"},
    };
    // The range is half-open: 2 to 4 replaces "cd", and equal ends insert without removing. Offset
    // 6 is the end of the text and still valid; a reversed range or an end beyond 6 returns the
    // text unchanged.
    for (const auto& row : rows) {
        EXPECT_EQ(spliceByteRange("abcdef", row.start, row.end, "XY"), row.expected) << row.start << "," << row.end;
    }
}

TEST(StubText, AppendsAtTheEnd) {
    // The missing line break is added first, then another for the blank line, so texts with and
    // without a final break give the same result.
    EXPECT_EQ(appendStubAtEof("x", "B", LineEnding::LF), "x\n\nB");
    EXPECT_EQ(appendStubAtEof("x\n", "B", LineEnding::LF), "x\n\nB");
    // An empty text has no line to finish and gets a single break.
    EXPECT_EQ(appendStubAtEof("", "B", LineEnding::LF), "\nB");
    EXPECT_EQ(appendStubAtEof("x\r\n", "B", LineEnding::CRLF), "x\r\n\r\nB");
    // A lone carriage return does not count as a finished line, so a full CRLF is added before the
    // blank line.
    EXPECT_EQ(appendStubAtEof("x\r", "B", LineEnding::CRLF), "x\r\r\n\r\nB");
}

TEST(StubText, DigestText) {
    // The prefix names the algorithm and is part of the returned text, so comparing it with a bare
    // hex digest would fail.
    EXPECT_EQ(sha256OfBytes(""), "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256OfBytes("abc"), "sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
