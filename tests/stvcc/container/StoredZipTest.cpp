// Tests of the stored ZIP writer: its bytes and offsets, input it refuses, and Python's zipfile reading it.
#include "stvcc/container/StoredZip.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "stvcc/container/Crc32.h"

namespace {

namespace fs = std::filesystem;
using stvcc::container::ZipEntry;
using Bytes = std::vector<std::uint8_t>;

// Reads a little-endian word, as ZIP stores its numbers. Each byte is widened to unsigned before
// the shift: a byte of 0x80 or more moved up by 24 would not fit a signed int. There is no range
// check, so offset + 3 must lie inside the archive.
std::uint32_t u32At(const Bytes& bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) | (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

// The bytes promote to int, which easily holds a shift by 8, so one cast at the end is enough.
// Needs offset + 1 inside the archive.
std::uint16_t u16At(const Bytes& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

TEST(StoredZip, EmptyListIsTheEndRecordAlone) {
    const Bytes archive = stvcc::container::buildStoredZip({});
    // With no entries the end record is its signature and 18 zero bytes: disk numbers, both
    // counts, directory size, directory offset and comment length are all zero.
    Bytes expected = {'P', 'K', 5, 6};
    expected.resize(22, 0);
    EXPECT_EQ(archive, expected);
}

TEST(StoredZip, OneSmallEntryByteForByte) {
    const Bytes archive = stvcc::container::buildStoredZip({{"a", "x"}});
    // The date bytes 0x21, 0 are the DOS date for 1 January 1980: day 1 in the low five bits,
    // month 1 above them (1 << 5 = 32), years since 1980 zero. The time is midnight. A fixed date
    // makes the bytes repeatable. 0x83 0x16 0xDC 0x8C is the CRC of "x", low byte first, and must
    // be the same in both headers.
    const Bytes expected = {
        // local header, name, data
        'P', 'K', 3, 4, 10, 0, 0, 0, 0, 0, 0, 0, 0x21, 0, 0x83, 0x16, 0xDC, 0x8C,
        1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'a', 'x',
        // central directory header and name
        'P', 'K', 1, 2, 20, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0x21, 0, 0x83, 0x16, 0xDC, 0x8C,
        1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a',
        // end record: one entry, directory of 47 bytes at offset 32
        'P', 'K', 5, 6, 0, 0, 0, 0, 1, 0, 1, 0, 47, 0, 0, 0, 32, 0, 0, 0, 0, 0,
    };
    // 30 + 1 + 1 bytes for the local part, 46 + 1 for the directory and 22 for the end record make
    // 101.
    ASSERT_EQ(archive.size(), 101u);
    EXPECT_EQ(archive, expected);
}

TEST(StoredZip, OffsetsPointAtEachEntry) {
    // The second entry passes its length, since the leading NUL would otherwise end the string at
    // once. The third has no data, so its local part is a header and a name.
    const std::vector<ZipEntry> entries = {{"first.txt", "one"}, {"dir/second.bin", std::string("\0\1\2", 3)}, {"empty", ""}};
    const Bytes archive = stvcc::container::buildStoredZip(entries);
    // The end record is found by counting back 22 bytes, which holds as long as the writer adds no
    // archive comment.
    const std::size_t end = archive.size() - 22;
    // The signature constants are "PK" and two more bytes read as a little-endian word: 'P' is
    // 0x50, 'K' is 0x4B. They are asserted, because the offsets read next mean nothing if the
    // record is not there.
    ASSERT_EQ(u32At(archive, end), 0x06054B50u);
    EXPECT_EQ(u16At(archive, end + 8), 3);
    EXPECT_EQ(u16At(archive, end + 10), 3);
    std::size_t central = u32At(archive, end + 16);
    // Directory offset plus directory size must land exactly on the end record. Here the local
    // parts take 42, 47 and 35 bytes, so the directory starts at 124; its headers take 55, 60 and
    // 51, so it ends at 290.
    EXPECT_EQ(central + u32At(archive, end + 12), end);
    for (const ZipEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
        ASSERT_EQ(u32At(archive, central), 0x02014B50u);
        // Offset 42 of a directory header holds the position of the local header: 0, 42 and 89 for
        // these three entries.
        const std::size_t local = u32At(archive, central + 42);
        ASSERT_EQ(u32At(archive, local), 0x04034B50u);
        const std::uint32_t crc = crc32(reinterpret_cast<const std::uint8_t*>(entry.data.data()),
                                        static_cast<std::int32_t>(entry.data.size()), stvcc::CRC32_POLYNOMIAL);
        EXPECT_EQ(u32At(archive, local + 14), crc);
        EXPECT_EQ(u32At(archive, central + 16), crc);
        // The data follows the 30-byte header and the name directly, so this also fails if the
        // writer puts an extra field between them.
        const std::string storedData(archive.begin() + static_cast<std::ptrdiff_t>(local + 30 + entry.name.size()),
                                     archive.begin() + static_cast<std::ptrdiff_t>(local + 30 + entry.name.size() + entry.data.size()));
        EXPECT_EQ(storedData, entry.data);
        // Steps to the next directory header; no extra field or comment may follow the name.
        central += 46 + entry.name.size();
    }
}

TEST(StoredZip, InputBeyondTheFormatIsRefused) {
    // The name length is a 16-bit field, so 65535 is the longest name that fits and 65536 would
    // wrap to 0.
    EXPECT_THROW(stvcc::container::buildStoredZip({{std::string(65536, 'n'), "x"}}), std::length_error);
    EXPECT_NO_THROW(stvcc::container::buildStoredZip({{std::string(65535, 'n'), "x"}}));
    // The entry count has the same 16-bit limit. The largest allowed count is then read back from
    // the total at offset 10 of the end record.
    EXPECT_THROW(stvcc::container::buildStoredZip(std::vector<ZipEntry>(65536, ZipEntry{"e", ""})), std::length_error);
    const Bytes most = stvcc::container::buildStoredZip(std::vector<ZipEntry>(65535, ZipEntry{"e", ""}));
    EXPECT_EQ(u16At(most, most.size() - 22 + 10), 65535);
}

// A general-purpose ZIP reader must accept what we write. One interpreter run checks every
// archive: starting python3 is the slow part.
class StoredZipReader : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "stv-zip-XXXXXX").string();
        // mkdtemp fills in the XXXXXX inside the string's own buffer, so the directory name is
        // taken from pattern after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // Per archive: "bad: None" when testzip() finds no damaged member, then name, date-time,
    // compression method and data (hex) of each member; archives are separated by "--".
    std::vector<std::string> listWithPython(const std::vector<Bytes>& archives) {
        const fs::path script = m_dir / "list.py";
        // The temporary stream is closed at the end of the statement, so the script is on disk
        // before python3 starts. The archives below are written the same way.
        std::ofstream(script) << "import sys, zipfile\n"
                                 "for path in sys.argv[1:]:\n"
                                 "    with zipfile.ZipFile(path) as z:\n"
                                 "        print('bad:', z.testzip())\n"
                                 "        for i in z.infolist():\n"
                                 "            print(i.filename, i.date_time, i.compress_type, z.read(i).hex())\n"
                                 "    print('--')\n";
        std::string command = "python3 '" + script.string() + "'";
        for (std::size_t i = 0; i < archives.size(); ++i) {
            const fs::path path = m_dir / ("archive" + std::to_string(i) + ".zip");
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(archives[i].data()), static_cast<std::streamsize>(archives[i].size()));
            command += " '" + path.string() + "'";
        }
        // Joining stderr to stdout puts a Python traceback into the failure message below.
        command += " 2>&1";
        std::string output;
        // If popen fails, output stays empty and the count check below reports it.
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
            ::pclose(pipe);
        }
        std::vector<std::string> listings;
        std::size_t start = 0;
        // Cuts the output at each separator and skips its three characters. For "bad: None\n--\n"
        // the separator is at 10, so the listing is the first ten characters, newline included,
        // and the search goes on at 13.
        for (std::size_t end; (end = output.find("--\n", start)) != std::string::npos; start = end + 3) {
            listings.push_back(output.substr(start, end - start));
        }
        // A Python error that stops the script leaves fewer listings than archives. The failure is
        // recorded without ending the test, so the caller must bound its loop by both sizes.
        if (listings.size() != archives.size()) {
            ADD_FAILURE() << "python3 output:\n" << output.substr(0, 2000);
        }
        return listings;
    }

    fs::path m_dir;
};

TEST_F(StoredZipReader, PythonZipfileReadsEveryArchive) {
    struct Row {
        const char* name;
        std::vector<ZipEntry> entries;
        std::string listing;
    };
    // 70000 bytes is more than 16 bits can count, so both halves of the size fields are in use.
    const std::string large(70000, 'z');
    std::string largeHex;
    for (std::size_t i = 0; i < large.size(); ++i) largeHex += "7a";
    // The 0 after the date is the method code for stored data. The line of "none" ends in a space,
    // because print still separates the empty hex text.
    const std::vector<Row> rows = {
        {"empty", {}, "bad: None\n"},
        {"one byte", {{"a", "x"}}, "bad: None\na (1980, 1, 1, 0, 0, 0) 0 78\n"},
        {"several, in order",
         {{"manifest.json", "{}"}, {"settings.xml", "<s/>"}, {"zero", std::string("\0\xff", 2)}, {"none", ""}},
         "bad: None\n"
         "manifest.json (1980, 1, 1, 0, 0, 0) 0 7b7d\n"
         "settings.xml (1980, 1, 1, 0, 0, 0) 0 3c732f3e\n"
         "zero (1980, 1, 1, 0, 0, 0) 0 00ff\n"
         "none (1980, 1, 1, 0, 0, 0) 0 \n"},
        {"large member", {{"big.bin", large}}, "bad: None\nbig.bin (1980, 1, 1, 0, 0, 0) 0 " + largeHex + "\n"},
    };
    std::vector<Bytes> archives;
    for (const Row& row : rows) archives.push_back(stvcc::container::buildStoredZip(row.entries));
    const std::vector<std::string> listings = listWithPython(archives);
    for (std::size_t i = 0; i < rows.size() && i < listings.size(); ++i) {
        // Compared through EXPECT_TRUE so that a mismatch prints at most 500 characters and not
        // the 140000 hex digits of the large member.
        EXPECT_TRUE(listings[i] == rows[i].listing) << rows[i].name << ":\n" << listings[i].substr(0, 500);
    }
}

}  // namespace
