// The JSON reader: what it accepts and how it reads it (against the JSON library's parser), the
// read interface of its documents, and its limits.
#include "stvcc/json/DocumentReader.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/stvcc/json/LibraryJson.h"

namespace stvcc::json {
namespace {

using Outcome = ReadResult::Outcome;
using testing::toLibraryJson;

// The reader accepts what the library's parser accepts and reads the same value from it; the one
// exception is a NUL byte, which the library takes for the end of its input.
void expectReadAsTheLibraryReadsIt(const std::string& text) {
    const std::string shown = "text: " + ::testing::PrintToString(text);
    const ReadResult read = readDocument(text);
    // The check alone, which builds nothing, tells the same.
    const ReadResult checked = checkDocument(text);
    EXPECT_EQ(checked.outcome, read.outcome) << shown;
    EXPECT_EQ(checked.problem, read.problem) << shown;
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded() || text.find('\0') != std::string::npos) {
        EXPECT_EQ(read.outcome, Outcome::Malformed) << shown;
        EXPECT_EQ(read.problem.rfind("syntax error at line ", 0), 0u) << shown << ": " << read.problem;
        EXPECT_EQ(read.text, text) << "handed back as it was given";
        return;
    }
    ASSERT_EQ(read.outcome, Outcome::Read) << shown << ": " << read.problem;
    // The written form tells the number types apart: 0, 0.0 and -0.0.
    EXPECT_EQ(toLibraryJson(read.document.root()).dump(), parsed.dump()) << shown;
}

// The grammar at its edges: number forms and ranges, escapes and surrogates, UTF-8 that is and is
// not well formed, control characters (also past the first sixteen bytes of a string, where a
// vectorised scan once let 0x1A to 0x1F through), white space, a byte order mark, NUL bytes and
// text after the value.
TEST(DocumentReader, AcceptsAndReadsWhatTheJsonLibraryDoes) {
    const std::string texts[] = {
        R"({"n":[0,-0,1,-1,18446744073709551615,18446744073709551616,-9223372036854775808]})",
        R"({"n":[-9223372036854775809,1.5,-0.0,1e5,1E-5,2.5e+3,1e308,4.9e-324,1e-400,0.1,1.7976931348623157e308]})",
        R"({"n":1e400})",
        R"({"n":-1e400})",
        R"({"n":1.8e308})",
        "[1" + std::string(400, '0') + "]",
        "[0." + std::string(400, '0') + "1e310]",
        R"({"n":[01]})",
        R"({"n":[1.]})",
        R"({"n":[.5]})",
        R"({"n":[-]})",
        R"({"n":[1e]})",
        R"({"n":[1e+]})",
        R"({"n":[+1]})",
        R"({"s":"\u0041\u00e9\u4e2d\ud83d\ude00\/\b\f\n\r\t\"\\\u0000"})",
        R"({"s":"\udc00"})",
        R"({"s":"\ud800"})",
        R"({"s":"\ud800x"})",
        R"({"s":"\ud800\u0041"})",
        R"({"s":"\ud800\udbff"})",
        R"({"s":"\x"})",
        R"({"s":"\u12G4"})",
        R"({"s":"\u12"})",
        "{\"s\":\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF\"}",
        "{\"s\":\"\xC0\x80\"}",
        "{\"s\":\"\xED\xA0\x80\"}",
        "{\"s\":\"\xF4\x90\x80\x80\"}",
        "{\"s\":\"\xE0\x9F\xBF\"}",
        "{\"s\":\"\xF0\x8F\xBF\xBF\"}",
        "{\"s\":\"\xC3\"}",
        "{\"s\":\"\x80\"}",
        "{\"s\":\"\xFF\"}",
        "{\"\xC3\xA9\":1}",
        "{\"s\":\"tab\there\"}",
        "{\"s\":\"\x7F\"}",
        "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"getServerInfo\",\"a_rather_long_member_name_\x1c\":1}",
        "{\"a_rather_long_member_name_\x1f\":1}",
        "{\"s\":\"0123456789abcdef0123456789abcdef\x1a\"}",
        "\xEF\xBB\xBF{\"a\":1}",
        "\xEF\xBB{\"a\":1}",
        std::string("{\"a\":1}\0", 8),
        std::string("{\"a\":1}\0{", 9),
        std::string("{\"a\":\"x\0y\"}", 12),
        std::string("\0", 1),
        "{\"a\":1} ",
        " \t\r\n{\"a\":1}\n",
        "{\"a\":1}\f",
        "{\"a\":1}{",
        "{\"a\":1,}",
        "[1,]",
        "{\"a\" 1}",
        "{'a':1}",
        "{\"a\":tru}",
        "{\"a\":nul}",
        "{\"a\":[1 2]}",
        "{\"a\":1,\"a\":[2],\"b\":{},\"a\":3}",
        "/* note */{\"a\":1}",
        "",
        " ",
        "[]",
        "{",
        "\"just a string\"",
        "-12.5e-3",
        "true",
    };
    for (const std::string& text : texts) {
        expectReadAsTheLibraryReadsIt(text);
    }
}

// Random damage to a request line: every variant reads as the library reads it.
TEST(DocumentReader, DamagedTextsReadAsTheJsonLibraryReadsThem) {
    const std::string seed =
        R"({"jsonrpc":"2.0","id":7,"method":"m","params":{"graph":{"n":[-0,1.5e3,18446744073709551616],)"
        R"("s":"\u00e9\ud83d\ude00 \u0000 a longer text past sixteen bytes","t":")"
        "\xC3\xA9\xE2\x82\xAC"
        R"(","u":[true,false,null,{}]}}})";
    const char pieces[] = {'"', '\\', '{', '}', '[', ']', ',', ':', '-', '.', 'e', '0', '9', 'u', 'd',
                           '\0', '\x1c', '\x80', '\xC3', '\xED', '\xF4', ' '};
    std::mt19937 random(49);
    for (int round = 0; round < 2000; ++round) {
        std::string text = seed;
        const int changes = 1 + static_cast<int>(random() % 3);
        for (int change = 0; change < changes; ++change) {
            const std::size_t at = random() % text.size();
            const char piece = pieces[random() % sizeof(pieces)];
            switch (random() % 3) {
                case 0: text[at] = piece; break;
                case 1: text.insert(at, 1, piece); break;
                default: text.erase(at, 1); break;
            }
        }
        expectReadAsTheLibraryReadsIt(text);
    }
}

TEST(DocumentReader, DocumentsAreReadThroughTheirValues) {
    const ReadResult read = readDocument(
        R"({"b":[1,-2,3.5,1e2,"t\"x",true,null,{}],"a":{"x":1},"c":"\u00e9","a":{"y":[2]},"":false})");
    ASSERT_EQ(read.outcome, Outcome::Read) << read.problem;
    const Value root = read.document.root();
    ASSERT_TRUE(root.isObject());
    EXPECT_EQ(root.size(), 5u);

    // Members in the order written, repeats included; find and the sorted view keep the last.
    std::string order;
    for (const Member member : root.members()) order += "[" + std::string(member.key) + "]";
    EXPECT_EQ(order, "[b][a][c][a][]");
    EXPECT_TRUE(root.find("a")->find("y").has_value());
    EXPECT_FALSE(root.find("a")->find("x").has_value());
    EXPECT_FALSE(root.find("z").has_value());
    std::string sorted;
    for (const Member& member : root.sortedMembers()) sorted += "[" + std::string(member.key) + "]";
    EXPECT_EQ(sorted, "[][a][b][c]");
    EXPECT_EQ(root.find("c")->string(), "\xC3\xA9");
    EXPECT_FALSE(root.find("")->boolean());

    const Value list = *root.find("b");
    ASSERT_EQ(list.size(), 8u);
    std::vector<Value> elements(list.elements().begin(), list.elements().end());
    ASSERT_EQ(elements.size(), 8u);
    EXPECT_EQ(elements[0].kind(), Value::Kind::Integer);
    EXPECT_EQ(elements[0].number().type, Number::Type::Unsigned);
    EXPECT_EQ(elements[0].number().unsignedValue, 1u);
    EXPECT_EQ(elements[1].number().type, Number::Type::Signed);
    EXPECT_EQ(elements[1].number().signedValue, -2);
    EXPECT_EQ(elements[2].kind(), Value::Kind::Fraction);
    EXPECT_EQ(elements[2].number().floatValue, 3.5);
    // An exponent makes a fraction, as the library types it, whatever its value.
    EXPECT_EQ(elements[3].kind(), Value::Kind::Fraction);
    EXPECT_EQ(elements[3].numberText(), "1e2");
    EXPECT_EQ(elements[3].number().floatValue, 100.0);
    EXPECT_EQ(elements[4].string(), "t\"x");
    EXPECT_TRUE(elements[5].boolean());
    EXPECT_TRUE(elements[6].isNull());
    EXPECT_TRUE(elements[7].isObject());
    EXPECT_EQ(elements[7].size(), 0u);
    EXPECT_EQ(elements[7].members().begin(), elements[7].members().end());

    // Asking a value for a kind it is not is a fault of the caller.
    EXPECT_THROW(elements[0].string(), WrongKind);
    EXPECT_THROW(elements[4].number(), WrongKind);
    EXPECT_THROW(list.members(), WrongKind);
    EXPECT_THROW(root.elements(), WrongKind);
}

// Objects small and large (the sorted view orders the two differently), with repeated names,
// escaped names and containers between the members: find and the sorted view give what the JSON
// library keeps, the last member of each name, in byte order of the names.
TEST(DocumentReader, FindAndSortedMembersKeepTheLastOfEachName) {
    std::mt19937 random(7);
    const std::string names[] = {"a", "b", "ab", "ba", "\\u0061", "", "x-ui", "block", "b\\n"};
    for (int size : {0, 1, 2, 5, 16, 17, 40}) {
        std::string text = "{";
        for (int at = 0; at < size; ++at) {
            if (at > 0) text += ",";
            const std::string& name = names[random() % std::size(names)];
            text += "\"" + name + "\":";
            text += at % 3 == 0 ? "[" + std::to_string(at) + ",{\"a\":0}]" : std::to_string(at);
        }
        text += "}";
        const ReadResult read = readDocument(text);
        ASSERT_EQ(read.outcome, Outcome::Read) << text;
        const Value root = read.document.root();
        const nlohmann::json library = nlohmann::json::parse(text);
        std::vector<std::string> keys;
        for (const Member& member : root.sortedMembers()) {
            keys.emplace_back(member.key);
            EXPECT_EQ(toLibraryJson(member.value), library.at(keys.back())) << text;
            const std::optional<Value> found = root.find(member.key);
            ASSERT_TRUE(found.has_value()) << text;
            EXPECT_EQ(toLibraryJson(*found), library.at(keys.back())) << text;
        }
        std::vector<std::string> expected;
        for (const auto& [key, value] : library.items()) expected.push_back(key);
        EXPECT_EQ(keys, expected) << text;
        EXPECT_FALSE(root.find("absent").has_value());
    }
}

// A document takes eight bytes a value and the decoded length of the strings that had escapes;
// the text stays as it was given.
TEST(DocumentReader, ADocumentTakesEightBytesAValueBesideItsText) {
    const ReadResult plain = readDocument(R"({"key":"value","list":[1,2,3]})");
    ASSERT_EQ(plain.outcome, Outcome::Read);
    EXPECT_EQ(plain.document.valueBytes(), 8 * 8u);
    const ReadResult escaped = readDocument(R"(["a\nb"])");
    ASSERT_EQ(escaped.outcome, Outcome::Read);
    EXPECT_EQ(escaped.document.valueBytes(), 2 * 8u + 3);
    EXPECT_EQ(escaped.document.root().elements().begin().operator*().string(), "a\nb");
}

TEST(DocumentReader, LimitsRefuseWhatTheyMustAndSyntaxIsCheckedToTheEnd) {
    std::string emptyObjects = "{}";
    for (int count = 1; count < 20000; ++count) emptyObjects += ",{}";
    const std::string large = R"({"a":[)" + emptyObjects + R"(],"id":7,"b":{"id":9},"id":8,"id":[1]})";
    ReadOptions options;
    options.limits = ReadLimits{3, 2, 4096};
    options.objectRootOnly = true;
    options.keptRootMembers = {"id", "absent"};
    struct Row {
        std::string text;
        Outcome outcome;
        std::string problem;
    };
    const Row rows[] = {
        {R"({"a":[[1]]})", Outcome::Read, ""},
        {R"({"a":[[[1]]]})", Outcome::TooDeep, "nested deeper than 3 levels"},
        {"[[[[[[[[", Outcome::TooDeep, "nested deeper than 3 levels"},
        // The syntax error comes first: the reading ends there.
        {"[x[[[[[[", Outcome::Malformed, "syntax error at line 1, column 2: expected a value, found 'x'"},
        {"[1,{}]", Outcome::NotAnObject, ""},
        {R"("text")", Outcome::NotAnObject, ""},
        {"[1,{}] tail", Outcome::Malformed, "syntax error at line 1, column 8: expected nothing but white space after the value, found 'tail'"},
        {large, Outcome::TooLarge, ""},
        {large + " ,", Outcome::Malformed,
         "syntax error at line 1, column " + std::to_string(large.size() + 2) +
             ": expected nothing but white space after the value, found ','"},
        {"{\n\"a\":\n[1,\n}", Outcome::Malformed, "syntax error at line 4, column 1: expected a value, found '}'"},
    };
    for (const Row& row : rows) {
        const ReadResult read = readDocument(row.text, options);
        const std::string shown = row.text.substr(0, 40);
        EXPECT_EQ(read.outcome, row.outcome) << shown << ": " << read.problem;
        EXPECT_EQ(read.problem, row.problem) << shown;
    }
    // A document refused for its memory keeps the numbers of the root members asked for: the
    // last of each name, and none from deeper down or of another kind.
    const ReadResult refused = readDocument(large, options);
    ASSERT_EQ(refused.outcome, Outcome::TooLarge);
    EXPECT_EQ(toLibraryJson(refused.document.root()).dump(), R"({"id":8})");
}

TEST(DocumentReader, TheBudgetIsAMultipleOfTheText) {
    // Ten bytes of text per two values: a document of 1.6 times its text.
    std::string members;
    for (int index = 0; index < 1000; ++index) members += R"("kk":"vv",)";
    const std::string text = "{" + members + R"("kk":"vv"})";
    for (const auto& [bytesPerTextByte, outcome] : {std::pair{1.0, Outcome::TooLarge}, std::pair{2.0, Outcome::Read}}) {
        ReadOptions options;
        options.limits = ReadLimits{10, bytesPerTextByte, 0};
        EXPECT_EQ(readDocument(text, options).outcome, outcome) << bytesPerTextByte;
    }
}

// A document that finds no memory is refused like one past its budget: the text is still
// checked, and the root members asked for are kept, so the editor server can still answer the
// request with its id. Run in a child under an address-space limit 4 MiB above what it holds,
// for the values' block and for the decoded text. Not under the sanitizers, whose allocators
// reserve terabytes of shadow memory and never fail.
TEST(DocumentReader, NoMemoryForTheDocumentKeepsTheRootMembers) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "no address-space limit under the sanitizers";
#endif
#endif
    int verdict[2];
    ASSERT_EQ(pipe(verdict), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(verdict[0]);
        // Large blocks are mapped and given back one by one, never kept for later: the limit then
        // measures what the reader asks for.
        mallopt(M_MMAP_THRESHOLD, 1 << 17);
        // 8 MiB of text each: the values' block would take twice that, the decoded text half.
        std::string plain = R"({"id":5,"source":")" + std::string(8 << 20, 'x') + R"("})";
        std::string newlines = "\\n";
        while (newlines.size() < (8u << 20)) newlines += newlines;
        std::string escaped = R"({"id":6,"source":")" + newlines + R"("})";
        newlines.clear();
        newlines.shrink_to_fit();
        ReadOptions options;
        options.objectRootOnly = true;
        options.keptRootMembers = {"id"};
        ReadOptions smallBudget = options;
        smallBudget.limits.bytesPerTextByte = 0;
        std::string seen;
        for (auto& [text, rowOptions] : {std::pair{&plain, &options}, std::pair{&escaped, &smallBudget}}) {
            long pages = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
                std::fclose(statm);
            }
            const rlimit limit{static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (4u << 20),
                               RLIM_INFINITY};
            setrlimit(RLIMIT_AS, &limit);
            const ReadResult read = readDocument(std::move(*text), *rowOptions);
            seen += (read.outcome == Outcome::OutOfMemory ? "out-of-memory " : "other ") +
                    toLibraryJson(read.document.root()).dump() + ";";
        }
        _exit(write(verdict[1], seen.data(), seen.size()) == static_cast<ssize_t>(seen.size()) ? 0 : 1);
    }
    close(verdict[1]);
    std::string seen;
    char chunk[256];
    for (ssize_t got; (got = read(verdict[0], chunk, sizeof chunk)) > 0;) seen.append(chunk, static_cast<std::size_t>(got));
    close(verdict[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(seen, R"(out-of-memory {"id":5};out-of-memory {"id":6};)");
}

}  // namespace
}  // namespace stvcc::json
