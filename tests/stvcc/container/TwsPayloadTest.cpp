// Container bytes to document: Qt Binary JSON (fixtures written by Qt itself, and crafted hostile
// data), the payload forms under the right, a wrong and the all-zero key, and file decoding.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "stvcc/container/QbjsReader.h"
#include "stvcc/container/ScriptKey.h"
#include "stvcc/container/TwsPayload.h"
#include "stvcc/container/TwsPlaintext.h"
#include "stvcc/container/TwsToAstParser.h"

namespace stvcc {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;
using adapters::QbjsReader;

const fs::path FIXTURES = fs::path(STV_SOURCE_DIR) / "tests" / "stvcc" / "container" / "TwsFixtures";
const char* TEST_KEY_HEX = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

// A file that cannot be opened gives an empty vector and no error of its own; the comparison that
// uses it then fails.
Bytes readBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

ScriptKeyArray key(const char* hex) {
    ScriptKeyArray bytes{};
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(parseScriptKeyHex(hex, bytes));
    return bytes;
}

// Little-endian words and bytes for hand-made Qt Binary JSON.
struct Writer {
    Bytes bytes;
    // Lowest byte first: 16 becomes 10 00 00 00. Each method returns the writer, so a structure
    // can be written as one chained expression.
    Writer& u32(std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
        return *this;
    }
    Writer& u16(std::uint16_t value) {
        bytes.push_back(static_cast<std::uint8_t>(value));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        return *this;
    }
    Writer& raw(const Bytes& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

// The eight-byte header is the magic and a version word; the root base follows directly. Offsets
// inside a base count from the start of that base, not from the file.
Bytes qbjs(const Bytes& root, std::uint32_t version = 1) {
    return Writer().raw({'q', 'b', 'j', 's'}).u32(version).raw(root).bytes;
}

// An array base whose `count` slots all hold `slot`, followed by `tail` (at offset 12 + 4 * count).
Bytes arrayBase(std::uint32_t count, std::uint32_t slot, const Bytes& tail = {}) {
    // Three words come first: total size, count and the offset of the slot table, here always 12.
    // The count is shifted by one because the low bit tells an object from an array. One slot and
    // a tail of 5 bytes give the words 21, 2 and 12.
    Writer base;
    base.u32(12 + 4 * count + static_cast<std::uint32_t>(tail.size())).u32(count << 1).u32(12);
    for (std::uint32_t i = 0; i < count; ++i) {
        base.u32(slot);
    }
    return base.raw(tail).bytes;
}

// A slot word keeps the type in its low three bits, 4 being an array, and the offset from bit 5
// up: offset 16 gives 16 * 32 + 4 = 516.
constexpr std::uint32_t nestedArrayAt(std::uint32_t offset) {
    return (offset << 5) | 4;
}

// Arrays nested `depth` deep, each holding the next one right after its single slot.
Bytes nestedArrays(int depth) {
    // Built from the inside out. The offset is 16 because the 12 header bytes and a single slot
    // come before the tail. The innermost array is extra, so a depth of 100 makes 101 arrays.
    Bytes inner = arrayBase(0, 0);
    for (int i = 0; i < depth; ++i) {
        inner = arrayBase(1, nestedArrayAt(16), inner);
    }
    return inner;
}

// `depth` levels of arrays whose two slots point at one shared array below.
Bytes sharedArrays(int depth) {
    // With two slots the tail starts at 20. Each level doubles the number of paths, so depth 40
    // stands for 2^40 visits of the innermost array in a base of just 12 + 40 * 20 = 812 bytes.
    Bytes inner = arrayBase(0, 0);
    for (int i = 0; i < depth; ++i) {
        inner = arrayBase(2, nestedArrayAt(20), inner);
    }
    return inner;
}

TEST(QbjsReader, QtWrittenFixturesReadAsTheirJson) {
    const Bytes values = readBytes(FIXTURES / "qbjs_values.qbjs");
    const Json expected = Json::parse(readBytes(FIXTURES / "qbjs_values.expected.json"));
    EXPECT_EQ(QbjsReader::parse(values.data(), values.size()), expected);
    EXPECT_EQ(QbjsReader::lastError(), "");

    const Bytes container = readBytes(FIXTURES / "demo.qbjs.tws");
    EXPECT_EQ(QbjsReader::parse(container.data(), container.size()), Json::parse(readBytes(FIXTURES / "demo.json")));
}

TEST(QbjsReader, HeadersAndHostileStructures) {
    struct Case {
        const char* name;
        Bytes data;
        std::string value;  // compact JSON; "null" when the parse fails
        std::string error;
    };
    // Both strings lie right behind a single slot, at offset 16; type 3 is a string and the bit
    // worth 8 marks it as Latin-1. Offset 4000 is far past the end of the small bases that use it.
    const std::uint32_t latin1String = (16U << 5) | 8 | 3;
    const std::uint32_t utf16String = (16U << 5) | 3;
    const std::uint32_t doubleFarAway = (4000U << 5) | 2;
    // Two kinds of outcome are fixed here. A bad header, a cycle, too much depth or too many
    // values fails the whole parse with an error. A table, slot or length that points outside its
    // base costs just that part, which becomes null, empty or left out, and no error is set. In
    // the last row the count word 3 means one entry with the object bit set, and its offset 1000
    // lies beyond the 16 bytes declared.
    const std::vector<Case> cases = {
        {"short header", {'q', 'b', 'j'}, "null", "QBJS data too small for header"},
        {"bad magic", {'q', 'b', 'j', 'x', 1, 0, 0, 0}, "null", "Not a QBJS file (bad magic)"},
        {"version 2", qbjs(arrayBase(0, 0), 2), "null", "Unsupported QBJS version: 2"},
        {"no root base", qbjs({1, 2, 3, 4}), "null", "QBJS data too small for root Base"},
        {"base pointing at itself", qbjs(arrayBase(1, nestedArrayAt(0))), "null", "QBJS base refers back to itself"},
        {"deep but allowed", qbjs(nestedArrays(100)), std::string(100, '[') + "[]" + std::string(100, ']'), ""},
        {"too deep", qbjs(nestedArrays(200)), "null", "QBJS nesting deeper than 128 levels"},
        {"shared bases", qbjs(sharedArrays(40)), "null", "QBJS data decodes to more values than it holds"},
        {"huge count, table past the end", qbjs(Writer().u32(12).u32(0x7FFFFFFE).u32(0xFFFFFFF0).bytes), "[]", ""},
        {"offsets past the extent", qbjs(arrayBase(3, doubleFarAway)), "[null,null,null]", ""},
        {"nested base past the extent", qbjs(arrayBase(1, nestedArrayAt(0xFFFFF0))), "[null]", ""},
        {"latin-1 string", qbjs(arrayBase(1, latin1String, Writer().u16(3).raw({'c', 0xE9, '!'}).bytes)),
         "[\"c\xC3\xA9!\"]", ""},
        {"latin-1 length past the end", qbjs(arrayBase(1, latin1String, Writer().u16(300).bytes)), "[\"\"]", ""},
        {"unpaired surrogates", qbjs(arrayBase(1, utf16String, Writer().u32(4).u16(0xD800).u16('A').u16('B').u16(0xDC00).bytes)),
         "[\"?AB?\"]", ""},
        {"object entry past the declared size",
         qbjs(Writer().u32(16).u32(3).u32(12).u32(1000).bytes), "{}", ""},
    };
    for (const Case& row : cases) {
        const Json value = QbjsReader::parse(row.data.data(), row.data.size());
        EXPECT_EQ(value.dump(), row.value) << row.name;
        // The error belongs to the latest parse, so it is read before the next row starts. It also
        // tells a failed parse from a value that is really null.
        EXPECT_EQ(QbjsReader::lastError(), row.error) << row.name;
    }
}

TEST(TwsPayload, FormsUnderEachKey) {
    const ScriptKeyArray right = key(TEST_KEY_HEX);
    ScriptKeyArray wrong = right;
    // A single flipped bit is enough to make a different key.
    wrong[0] ^= 1;
    const std::string padded = serializeTwsPlaintext(Json::object());
    // Two characters and 14 spaces fill one 16-byte block.
    EXPECT_EQ(padded, "{}" + std::string(14, ' '));
    struct Case {
        const char* name;
        Bytes bytes;
        const ScriptKeyArray* key;
        TwsPayloadForm form;
    };
    const Bytes enciphered = readBytes(FIXTURES / "demo.enc.tws");
    std::string nested;
    // Each level adds five characters in front and one behind, 1801 in all. That is not a multiple
    // of 16, yet the expected form is RefusedText, so the refusal of the text must win over the
    // size check.
    for (int i = 0; i < 300; ++i) {
        nested += "{\"a\":";
    }
    nested += "1" + std::string(300, '}');
    const Bytes deepText(nested.begin(), nested.end());
    // Open data is recognised before any key is tried, so it reads as Plain even under a wrong
    // key. Data that is neither a document nor whole blocks, such as the 20 bytes of the version 2
    // row, is NotBlockAligned. Whole blocks that yield no document are Undecodable.
    const std::vector<Case> cases = {
        {"open text under the zero key", readBytes(FIXTURES / "demo.tws"), &ZERO_KEY, TwsPayloadForm::Plain},
        {"open binary under any key", readBytes(FIXTURES / "demo.qbjs.tws"), &wrong, TwsPayloadForm::Plain},
        {"padded open text", Bytes(padded.begin(), padded.end()), &right, TwsPayloadForm::Plain},
        {"an array is no document", {'[', ']'}, &right, TwsPayloadForm::NotBlockAligned},
        {"empty", {}, &right, TwsPayloadForm::NotBlockAligned},
        {"enciphered under its key", enciphered, &right, TwsPayloadForm::Encrypted},
        {"enciphered under another key", enciphered, &wrong, TwsPayloadForm::Undecodable},
        {"enciphered under the zero key", enciphered, &ZERO_KEY, TwsPayloadForm::Undecodable},
        {"binary version 2, odd length", qbjs(arrayBase(0, 0), 2), &right, TwsPayloadForm::NotBlockAligned},
        {"text nested without end", deepText, &right, TwsPayloadForm::RefusedText},
    };
    const Json demo = Json::parse(readBytes(FIXTURES / "demo.json"));
    // Each row is copied, so the reader gets a writable buffer and cases stays as it was built.
    for (Case row : cases) {
        TwsPayloadForm form = TwsPayloadForm::Undecodable;
        const Json document = readTwsPayload(row.bytes.data(), row.bytes.size(), row.key->data(), form);
        EXPECT_EQ(form, row.form) << row.name;
        if (form == TwsPayloadForm::Encrypted) {
            EXPECT_EQ(document, demo) << row.name;
        }
    }
}

TEST(TwsPayload, FileDecodingStatusAndLastError) {
    const fs::path dir = fs::path(STV_BINARY_DIR) / "tws-payload-test";
    // Accepts a directory that already exists, so a rerun works after a test that ended early.
    fs::create_directories(dir);
    // Returns the full path, so that writing a file and reading it fit in one expression.
    const auto write = [&](const char* name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
        return (dir / name).string();
    };
    // One reader serves all the steps, so each check also shows that status and last error are
    // replaced by the next call and do not linger.
    adapters::TwsToAstParser reader(nullptr, nullptr);
    const std::string missing = (dir / "missing.tws").string();
    EXPECT_TRUE(reader.decryptToJson(missing).is_null());
    EXPECT_EQ(reader.decryptStatus(), adapters::TwsDecryptStatus::OpenFailed);
    EXPECT_EQ(reader.lastError(), "Cannot open file: " + missing);

    EXPECT_TRUE(reader.decryptToJson(write("odd.tws", std::string(17, 'x'))).is_null());
    EXPECT_EQ(reader.decryptStatus(), adapters::TwsDecryptStatus::BadSize);
    EXPECT_EQ(reader.lastError(), "File size is not multiple of XTEA block length");

    // 32 bytes are two whole blocks, so the size check passes and the failure comes from the
    // content.
    EXPECT_TRUE(reader.decryptToJson(write("blocks.tws", std::string(32, 'x'))).is_null());
    EXPECT_EQ(reader.decryptStatus(), adapters::TwsDecryptStatus::ParseFailed);
    EXPECT_EQ(reader.lastError(), "Failed to parse JSON from TWS payload");

    // Open text refused by the JSON reader is reported with its reason, and no key is blamed: the
    // length (a multiple of the block) would otherwise send it to deciphering.
    EXPECT_TRUE(reader.decryptToJson(write("deep.tws", std::string(512, '['))).is_null());
    // 512 brackets are 32 whole blocks and twice the allowed depth.
    EXPECT_EQ(reader.decryptStatus(), adapters::TwsDecryptStatus::TextRefused);
    EXPECT_EQ(reader.lastError(), "JSON text refused: nested deeper than 256 levels");

    EXPECT_EQ(reader.decryptToJson(write("open.tws", "{\"a\": 1}")), Json::parse("{\"a\": 1}"));
    EXPECT_EQ(reader.decryptStatus(), adapters::TwsDecryptStatus::Ok);
    // Empty again after the four failures before it.
    EXPECT_EQ(reader.lastError(), "");

    // An empty file object is no container; the same bytes sent by the editor are a document
    // that lacks its chains.
    const auto empty = reader.parseFile(write("empty.tws", "{}"));
    ASSERT_FALSE(empty.isOk());
    // Nothing follows the colon, because the reader gives no reason for an empty document.
    EXPECT_EQ(empty.error().at(0).message, "Failed to read TWS file: ");
    const auto bytes = reader.parseBytes({'{', '}'});
    ASSERT_FALSE(bytes.isOk());
    EXPECT_EQ(bytes.error().at(0).message, "No chains found in diagram");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace stvcc
