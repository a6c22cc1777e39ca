// The reader of Qt Binary JSON (version 1) into a JSON value.
#include "stvcc/container/QbjsReader.h"

#include <cmath>
#include <cstring>

namespace stvcc::adapters {

// Decodes a Qt Binary JSON buffer into a JSON tree. parse() checks the header, then parseBase()
// and parseValue() call each other down the tree: a base walks its slot table, a value word
// becomes a value, and a nested array or object goes back to parseBase() with a narrower window.
// Offsets count from the start of the base that holds them, so the base pointer and its extent
// always travel together. One Walk is shared by the whole descent and carries the remaining
// budgets and the failure text, which parse() copies into this per-thread message.
thread_local std::string QbjsReader::s_lastError;

namespace {

constexpr std::size_t HEADER_SIZE = 8;
constexpr std::size_t BASE_HEADER_SIZE = 12;

// Is [offset, offset + size) inside [0, extent)? Computed without wrap-around.
bool fits(std::size_t offset, std::size_t size, std::size_t extent) {
    // The subtraction runs only once offset <= extent holds. With offset 10, size 4 and extent 12,
    // 4 <= 2 fails.
    return offset <= extent && size <= extent - offset;
}

// Writes one to four bytes by the size of the code point: 0xE9 becomes 0xC3 0xA9. Surrogates are
// not filtered here; readString() replaces unpaired ones before calling.
void appendUtf8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace

// Shared bases would let a small file expand without bound; an honest document stores every
// value word and every string once, so its decoded size is bounded by its own length.
struct QbjsReader::Walk {
    // One unit is spent for each table slot read, in arrays and objects alike.
    std::size_t valueWordsLeft = 0;
    std::size_t stringBytesLeft = 0;
    std::string failure;

    // The text doubles as the flag, so a failure must set a message that is not empty.
    bool failed() const { return !failure.empty(); }
    bool takeValueWord() {
        if (valueWordsLeft == 0) {
            failure = "QBJS data decodes to more values than it holds";
            return false;
        }
        --valueWordsLeft;
        return true;
    }
    // Charged in stored bytes before decoding: one per Latin-1 character, two per UTF-16 unit. The
    // length prefix is not charged.
    bool takeStringBytes(std::size_t count) {
        if (count > stringBytesLeft) {
            failure = "QBJS data decodes to more text than it holds";
            return false;
        }
        stringBytesLeft -= count;
        return true;
    }
};

// Assembles little-endian bytes one at a time, so neither alignment nor the host's byte order
// matters. The caller must have checked that four bytes are readable.
std::uint32_t QbjsReader::readU32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

std::uint16_t QbjsReader::readU16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// Joins two words, low one first, and copies the bits, because reading the buffer through a double
// pointer would break aliasing and alignment rules.
double QbjsReader::readF64(const std::uint8_t* at) {
    const std::uint64_t bits = static_cast<std::uint64_t>(readU32(at)) | (static_cast<std::uint64_t>(readU32(at + 4)) << 32);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool QbjsReader::isQbjs(const std::uint8_t* data, std::size_t length) {
    return data != nullptr && length >= HEADER_SIZE && std::memcmp(data, "qbjs", 4) == 0;
}

// Needs 12 bytes: the header and the root base's size field. A size field of 100 gives 108; the
// sum is 64 bits wide, so even the largest field cannot wrap it.
std::optional<std::uint64_t> QbjsReader::declaredSize(const std::uint8_t* data, std::size_t length) {
    if (!isQbjs(data, length) || readU32(data + 4) != 1 || length < HEADER_SIZE + 4) {
        return std::nullopt;
    }
    return HEADER_SIZE + static_cast<std::uint64_t>(readU32(data + HEADER_SIZE));
}

const std::string& QbjsReader::lastError() {
    return s_lastError;
}

nlohmann::json QbjsReader::parse(const std::uint8_t* data, std::size_t length) {
    s_lastError.clear();
    if (data == nullptr || length < HEADER_SIZE) {
        s_lastError = "QBJS data too small for header";
        return nullptr;
    }
    if (std::memcmp(data, "qbjs", 4) != 0) {
        s_lastError = "Not a QBJS file (bad magic)";
        return nullptr;
    }
    const std::uint32_t version = readU32(data + 4);
    if (version != 1) {
        s_lastError = "Unsupported QBJS version: " + std::to_string(version);
        return nullptr;
    }
    if (length < HEADER_SIZE + BASE_HEADER_SIZE) {
        s_lastError = "QBJS data too small for root Base";
        return nullptr;
    }
    Walk walk;
    // A slot takes four bytes, so a 100-byte buffer allows 25 slots and 100 bytes of text over the
    // whole tree, however often bases or strings are shared.
    walk.valueWordsLeft = length / 4;
    walk.stringBytesLeft = length;
    nlohmann::json root = parseBase(walk, data + HEADER_SIZE, length - HEADER_SIZE, 0);
    // A failure deep in the tree only stops the loops above it, so a partial tree can come back
    // here; it is dropped.
    if (walk.failed()) {
        s_lastError = walk.failure;
        return nullptr;
    }
    return root;
}

// The caller must guarantee BASE_HEADER_SIZE readable bytes at base, since the three header words
// are read unchecked. parse() and the nested case of parseValue() both test this first.
nlohmann::json QbjsReader::parseBase(Walk& walk, const std::uint8_t* base, std::size_t extent, int depth) {
    if (depth > MAX_DEPTH) {
        walk.failure = "QBJS nesting deeper than " + std::to_string(MAX_DEPTH) + " levels";
        return nullptr;
    }
    // A stored size beyond the window is cut to the bytes present; a smaller one hides what
    // follows it from this base and its children.
    extent = std::min<std::size_t>(extent, readU32(base));
    const std::uint32_t header = readU32(base + 4);
    // The low bit marks an object and the rest is the count: a header of 7 is an object with three
    // entries.
    const bool isObject = (header & 1U) != 0;
    const std::size_t count = header >> 1;
    const std::size_t tableOffset = readU32(base + 8);

    nlohmann::json result = isObject ? nlohmann::json::object() : nlohmann::json::array();
    for (std::size_t i = 0; i < count && !walk.failed(); ++i) {
        // Keeps tableOffset + 4 * i from wrapping where size_t is 32 bits wide.
        if (i > (SIZE_MAX - tableOffset) / 4) {
            break;
        }
        const std::size_t slot = tableOffset + 4 * i;
        // The bounds test comes first, so a slot outside the base ends the container without
        // spending budget. What was read so far is kept.
        if (!fits(slot, 4, extent) || !walk.takeValueWord()) {
            break;
        }
        // Array slots hold the value word itself; object slots hold the offset of an entry, which
        // is a value word followed by its key.
        if (!isObject) {
            result.push_back(parseValue(walk, base, extent, readU32(base + slot), depth));
            continue;
        }
        const std::size_t entry = readU32(base + slot);
        // An entry ending exactly at the extent has no room for a key, so the object stops there
        // instead of gaining an empty key.
        if (!fits(entry, 4, extent) || entry + 4 == extent) {
            break;
        }
        const std::uint32_t valueWord = readU32(base + entry);
        const bool latin1Key = (valueWord & 0x10U) != 0;
        std::string key = readString(walk, base, extent, entry + 4, latin1Key);
        nlohmann::json value = parseValue(walk, base, extent, valueWord, depth);
        // A repeated key overwrites the earlier value.
        result[key] = std::move(value);
    }
    return result;
}

nlohmann::json QbjsReader::parseValue(Walk& walk, const std::uint8_t* base, std::size_t extent,
                                      std::uint32_t valueWord, int depth) {
    // Bits 0 to 2 hold the type, bit 3 a flag for the value, bit 4 the key's encoding (used by
    // parseBase()) and the rest the payload. The word 0xAA is type 2 with the flag set and payload
    // 5, so the number 5.
    const std::uint32_t type = valueWord & 0x7U;
    const bool flag = (valueWord & 0x8U) != 0;
    const std::size_t payload = valueWord >> 5;
    switch (type) {
        case 1:
            return payload != 0;
        case 2: {
            if (flag) {
                // The shift is done on the signed word to keep the sign: 0xFFFFFFEA gives -1,
                // where the unsigned payload would give 134217727.
                return static_cast<std::int32_t>(valueWord) >> 5;
            }
            if (!fits(payload, 8, extent)) {
                return nullptr;
            }
            const double number = readF64(base + payload);
            // Whole numbers in the 32-bit range become JSON integers, so a stored 5.0 reads like
            // an inline 5. The range test must precede the cast, which is undefined for values
            // that do not fit.
            if (std::isfinite(number) && number == std::trunc(number) && number >= -2147483648.0 &&
                number <= 2147483647.0) {
                return static_cast<std::int32_t>(number);
            }
            return number;
        }
        case 3:
            if (payload >= extent) {
                return nullptr;
            }
            return readString(walk, base, extent, payload, flag);
        case 4:
        case 5:
            if (!fits(payload, BASE_HEADER_SIZE, extent)) {
                return nullptr;
            }
            if (payload == 0) {
                // A nested base at its parent's own start would be read again and again.
                walk.failure = "QBJS base refers back to itself";
                return nullptr;
            }
            // The child's offsets count from its own start, and its window shrinks by the same
            // amount, so it cannot reach past the parent's.
            return parseBase(walk, base + payload, extent - payload, depth + 1);
        default:
            return nullptr;
    }
}

// Latin-1 text has a 16-bit byte count in front, UTF-16 text a 32-bit unit count. Text outside the
// window gives an empty string; text beyond the budget also sets the walk's failure.
std::string QbjsReader::readString(Walk& walk, const std::uint8_t* base, std::size_t extent, std::size_t offset,
                                   bool latin1) {
    std::string out;
    if (latin1) {
        if (!fits(offset, 2, extent)) {
            return out;
        }
        const std::size_t length = readU16(base + offset);
        if (!fits(offset + 2, length, extent) || !walk.takeStringBytes(length)) {
            return out;
        }
        const std::uint8_t* bytes = base + offset + 2;
        for (std::size_t i = 0; i < length; ++i) {
            appendUtf8(out, bytes[i]);
        }
        return out;
    }
    if (!fits(offset, 4, extent)) {
        return out;
    }
    const std::size_t units = readU32(base + offset);
    // The first test keeps units * 2 from wrapping before the product is used.
    if (units > SIZE_MAX / 2 || !fits(offset + 4, units * 2, extent) || !walk.takeStringBytes(units * 2)) {
        return out;
    }
    const std::uint8_t* bytes = base + offset + 4;
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t unit = readU16(bytes + 2 * i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const std::uint32_t low = readU16(bytes + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // The pair 0xD83D, 0xDE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. The
                // extra step of i skips the low half.
                appendUtf8(out, 0x10000 + (unit - 0xD800) * 0x400 + (low - 0xDC00));
                ++i;
                continue;
            }
            // Only the high half is replaced; the next unit is still examined in its own turn.
            out += '?';
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            // An unpaired surrogate has no UTF-8 form; it reads like a broken pair.
            out += '?';
            continue;
        }
        appendUtf8(out, unit);
    }
    return out;
}

}  // namespace stvcc::adapters
