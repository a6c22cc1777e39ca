// The compact writer: the JSON library's bytes for every value, and names in order.
#include "stvcc/json/JsonWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "stvcc/json/DocumentReader.h"

namespace stvcc::json {
namespace {

std::string libraryWrites(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Every text as the library writes it: each byte below 0x80 among plain text, characters of
// every length, and bytes that are not UTF-8 in every position (replaced as the library replaces
// them), in random strings too.
TEST(JsonWriter, StringsAreWrittenAsTheLibraryWritesThem) {
    std::vector<std::string> texts = {"",
                                      "plain",
                                      "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \"q\" \\ /\n\t",
                                      "bad '\xD0' here \xFF",
                                      "\xE2\x82",
                                      "\xE2\x82x",
                                      "\xF0\x9F\x98",
                                      "\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80",
                                      "\x80\x80 \xC3\xC3\xA9"};
    std::string everyAscii;
    for (int byte = 0; byte < 0x80; ++byte) everyAscii += "ab" + std::string(1, static_cast<char>(byte));
    texts.push_back(everyAscii);
    std::mt19937 random(58);
    const char pieces[] = {'a', '"', '\\', '\n', '\x01', '\x7f', '\x80', '\xBF', '\xC3', '\xA9', '\xE2', '\x82',
                           '\xAC', '\xED', '\xA0', '\xF0', '\x9F', '\xF4', '\x90', '\xFF'};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 12);
        for (int at = 0; at < length; ++at) text += pieces[random() % sizeof(pieces)];
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        JsonWriter writer;
        writer.string(text);
        EXPECT_EQ(writer.take(), libraryWrites(nlohmann::json(text))) << testing::PrintToString(text);
    }
}

// A writer that refuses text that is not UTF-8 writes every other text as the library does and
// refuses in the library's words, the offending byte's index counted in the whole text.
TEST(JsonWriter, ARefusingWriterRefusesAsTheLibraryDoes) {
    std::vector<std::string> texts = {"", "plain", "del \x7f", "\xC3\xBCn\xC3\xAF \xCE\xA9", "bad \xff byte", "cut \xc3",
                                      std::string("nul \0 tab \t", 11)};
    // Every byte value at the start, in the middle and at the end of a text.
    for (int byte = 0; byte < 256; ++byte) {
        for (std::size_t at : {0, 9, 18}) {
            std::string text(19, 'a');
            text[at] = static_cast<char>(byte);
            texts.push_back(std::move(text));
        }
    }
    auto library = [](const nlohmann::json& value) {
        try {
            return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        } catch (const nlohmann::json::type_error& error) {
            return std::string("refused: ") + error.what();
        }
    };
    for (const std::string& text : texts) {
        for (const bool asName : {false, true}) {
            JsonWriter writer(0, JsonWriter::InvalidUtf8::Refuse);
            std::string got;
            try {
                if (asName) {
                    writer.beginObject();
                    writer.key(text);
                    writer.integer(1);
                    writer.endObject();
                } else {
                    writer.string(text);
                }
                got = writer.take();
            } catch (const NotUtf8Error& error) {
                got = std::string("refused: ") + error.what();
            }
            EXPECT_EQ(got, library(asName ? nlohmann::json{{text, 1}} : nlohmann::json(text)))
                << testing::PrintToString(text);
        }
    }
}

TEST(JsonWriter, ValuesAreWrittenAsTheLibraryWritesThem) {
    JsonWriter writer;
    writer.beginObject();
    writer.key("a");
    writer.beginArray();
    writer.integer(-5);
    writer.unsignedInteger(18446744073709551615u);
    writer.number(0.1);
    writer.number(1e300);
    writer.number(100.0);
    writer.number(-0.0);
    writer.boolean(true);
    writer.null();
    writer.beginObject();
    writer.endObject();
    writer.beginArray();
    writer.endArray();
    writer.endArray();
    writer.key("b");
    writer.raw(R"({"x":[1]})");
    writer.key("c");
    writer.string("");
    writer.endObject();
    EXPECT_EQ(writer.take(), libraryWrites(nlohmann::json::parse(
                                 R"({"a":[-5,18446744073709551615,0.1,1e300,100.0,-0.0,true,null,{},[]],"b":{"x":[1]},"c":""})")));

    // A read value is written as the library writes what it reads: names sorted, the last of a
    // repeated one, numbers in its forms.
    const std::string text = R"({"z":[1,-0,-0.0,1.50,2e3,18446744073709551616],"a":{"y":1,"x":2},"z":"again","m":"\u00e9"})";
    const ReadResult read = readDocument(text);
    ASSERT_EQ(read.outcome, ReadResult::Outcome::Read);
    writer.value(read.document.root());
    EXPECT_EQ(writer.take(), libraryWrites(nlohmann::json::parse(text)));
}

// A document handed over becomes the answer's storage when it has room for what came before it,
// and is copied when it has not: the bytes are the same either way.
TEST(JsonWriter, AHandedOverDocumentIsWrittenAsACopiedOne) {
    const std::string document = R"({"graph":[1,2,{"x":"y"}]})";
    auto answer = [](std::string raw) {
        JsonWriter writer;
        writer.beginObject();
        writer.key("diagnostics");
        writer.beginArray();
        writer.string("first");
        writer.endArray();
        writer.key("graph");
        writer.adoptRaw(std::move(raw));
        writer.key("kind");
        writer.string("structured");
        writer.endObject();
        return writer.take();
    };
    const std::string expected = R"({"diagnostics":["first"],"graph":{"graph":[1,2,{"x":"y"}]},"kind":"structured"})";
    std::string roomy = document;
    roomy.reserve(4096);
    const char* const storage = roomy.data();
    const std::string adopted = answer(std::move(roomy));
    EXPECT_EQ(adopted, expected);
    EXPECT_EQ(adopted.data(), storage);
    std::string tight = document;
    tight.shrink_to_fit();
    EXPECT_EQ(answer(std::move(tight)), expected);
}

TEST(JsonWriter, NamesOutOfOrderAreAFault) {
    JsonWriter writer;
    writer.beginObject();
    writer.key("b");
    writer.integer(1);
    EXPECT_THROW(writer.key("a"), std::logic_error);
    EXPECT_THROW(writer.key("b"), std::logic_error);
    // The previous name is checked against whatever came between: nested objects with names of
    // their own, a long text, a document written raw or handed over, a name written with escapes
    // or bytes past 0x7F.
    const auto refusesAfter = [](const std::string& previous, const auto& between, const std::string& next) {
        JsonWriter nested;
        nested.beginObject();
        nested.key(previous);
        between(nested);
        try {
            nested.key(next);
        } catch (const std::logic_error& error) {
            return std::string(error.what());
        }
        return std::string("written");
    };
    const auto nestedObject = [](JsonWriter& nested) {
        nested.beginObject();
        nested.key("zz");
        nested.beginArray();
        nested.string(std::string(100000, 'x'));
        nested.endArray();
        nested.endObject();
    };
    const auto rawDocument = [](JsonWriter& nested) { nested.raw(R"({"zz":1})"); };
    const auto adopted = [](JsonWriter& nested) {
        std::string document = R"({"zz":1})";
        document.reserve(4096);
        nested.adoptRaw(std::move(document));
    };
    EXPECT_EQ(refusesAfter("members", nestedObject, "members"), "JSON member \"members\" written after \"members\"");
    EXPECT_EQ(refusesAfter("members", nestedObject, "membera"), "JSON member \"membera\" written after \"members\"");
    EXPECT_EQ(refusesAfter("members", nestedObject, "membersa"), "written");
    EXPECT_EQ(refusesAfter("b", rawDocument, "a"), "JSON member \"a\" written after \"b\"");
    EXPECT_EQ(refusesAfter("b", adopted, "b"), "JSON member \"b\" written after \"b\"");
    EXPECT_EQ(refusesAfter("b", adopted, "c"), "written");
    EXPECT_EQ(refusesAfter("a\"b", rawDocument, "a\"b"), "JSON member \"a\"b\" written after \"a\"b\"");
    EXPECT_EQ(refusesAfter("a\"b", rawDocument, "a\"c"), "written");
    EXPECT_EQ(refusesAfter("\xC3\xA9", nestedObject, "\xC3\xA8"), "JSON member \"\xC3\xA8\" written after \"\xC3\xA9\"");
    // Byte order: an upper-case name sorts before a lower-case one, a prefix before its longer names.
    JsonWriter ordered;
    ordered.beginObject();
    for (const char* name : {"", "B", "a", "ab", "b", "\xC3\xA9"}) {
        ordered.key(name);
        ordered.null();
    }
    ordered.endObject();
    EXPECT_EQ(ordered.take(), "{\"\":null,\"B\":null,\"a\":null,\"ab\":null,\"b\":null,\"\xC3\xA9\":null}");
}

}  // namespace
}  // namespace stvcc::json
