// The JSON reader: one pass over the text, values written as they open, strings scanned eight
// bytes at a time with plain integer arithmetic, so every build reads every byte the same way.
#include "stvcc/json/DocumentReader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "stvcc/json/NumberText.h"

namespace stvcc::json {

using detail::Node;
using detail::NodeKind;

// Turns JSON text into a flat list of nodes, or only checks it. parse() moves one cursor, m_at,
// over the text and keeps the open containers on a stack of its own; the scan functions check each
// token and advance the cursor, and emit() appends the nodes. Going over the budget or running out
// of memory does not stop the pass: refuse() drops the nodes and the syntax is still checked to
// the end. read() then picks the outcome, with a syntax or depth error taking precedence over a
// refusal. A reader serves one read(), which moves its store away.
static_assert(std::endian::native == std::endian::little, "the string scan reads words as little-endian");

class DocumentReader {
public:
    DocumentReader(std::string text, const ReadOptions& options);
    // Checks `text` without building anything or keeping it: the document is never made.
    DocumentReader(std::string_view text, const ReadLimits& limits);
    ReadResult read();

private:
    // A container whose closing bracket has not been met: the index of its node, which close()
    // fills in, and the elements or members counted so far.
    struct Frame {
        std::uint32_t node;
        std::uint32_t count;
        bool object;
    };
    // Held apart from the store so that it outlives refuse(). The key is a copy; a number's node
    // still refers to its place in the text.
    struct KeptMember {
        std::string key;
        Node value;
    };

    bool parse();
    bool open(NodeKind kind);
    void close();
    bool scanString(std::uint32_t& offset, std::uint32_t& length, bool& escaped);
    bool scanEscape();
    bool scanUtf8();
    bool scanNumber(Node& node);
    bool scanLiteral(std::string_view word);
    bool readString(std::string* name);
    bool readKey();
    bool readScalarValue();
    // Every value passes here: kept short so that it is inlined.
    void emit(Node node) {
        if (!m_building) return;
        // Tested before the append, so the node that would pass the limit is the one that triggers
        // the refusal.
        if (m_store->nodes.size() >= m_nodeLimit) {
            refuse(ReadResult::Outcome::TooLarge);
            return;
        }
        m_store->nodes.push_back(node);
    }
    // The values that fit the budget beside the decoded strings, set anew when they grow.
    void limitNodes() {
        const std::size_t decoded = m_store->decoded.size();
        // Decoded strings and nodes share one budget: with 100 bytes allowed and 20 decoded, (100
        // - 20) / 8 leaves 10 nodes. The comparison comes first because the unsigned subtraction
        // would wrap once the strings exceed the budget.
        m_nodeLimit = decoded > m_budget ? 0 : (m_budget - decoded) / sizeof(Node);
    }
    void refuse(ReadResult::Outcome outcome);
    // Takes memory for the document's values or its decoded text; when there is none the text is
    // still checked to its end and the kept root members still read, as for a document refused
    // for its size.
    template <typename Take>
    void takeOrRefuse(const Take& take) {
        try {
            take();
        } catch (const std::bad_alloc&) {
            refuse(ReadResult::Outcome::OutOfMemory);
        }
    }
    std::string decode(std::uint32_t offset, std::uint32_t length) const;
    // How the stop is described: the problem alone, "expected <problem>, found <what stands
    // there>" or "<problem>: <what stands there>".
    enum class Wording { Alone, ExpectedFound, Showing };
    // Returns false so that a caller can record the problem and give up in one statement. Only the
    // pointer is kept, so the reason must be a string literal, and m_at must already stand where
    // the description is to point.
    bool fail(const char* reason, Wording wording = Wording::Alone) {
        m_problem = reason;
        m_wording = wording;
        return false;
    }
    bool expected(const char* what) { return fail(what, Wording::ExpectedFound); }
    bool failShowing(const char* reason) { return fail(reason, Wording::Showing); }
    void skipWhitespace() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t')) ++m_at;
    }
    std::uint32_t offsetOf(const unsigned char* at) const { return static_cast<std::uint32_t>(at - m_begin); }
    std::string describe() const;
    // What stands where the reading stopped, as a description shows it.
    std::string found() const;

    ReadOptions m_options;
    std::unique_ptr<detail::Store> m_store;
    const unsigned char* m_begin;
    // The cursor, between m_begin and m_end. After a failure it stays put, since describe() takes
    // the line, the column and the offending text from it.
    const unsigned char* m_at;
    const unsigned char* m_end;
    std::size_t m_budget;
    std::size_t m_nodeLimit = 0;
    // False from the start for a check, and after refuse() for a document. Scanning goes on either
    // way; only the writing of nodes and decoded strings stops.
    bool m_building = true;
    bool m_checkOnly = false;
    ReadResult::Outcome m_refusal = ReadResult::Outcome::Read;
    std::vector<Frame> m_open;
    const char* m_problem = nullptr;
    Wording m_wording = Wording::Alone;
    bool m_tooDeep = false;
    // The kept root member whose value comes next, if any.
    const std::string* m_keptKey = nullptr;
    std::vector<KeptMember> m_kept;
};

namespace {

constexpr std::uint64_t ONES = 0x0101010101010101u;
constexpr std::uint64_t HIGHS = 0x8080808080808080u;

// Sets the high bit of each zero byte: 0x00 - 0x01 wraps to 0xFF and keeps its high bit, while
// 0x41 gives 0x40 and is dropped. The ~word term drops bytes that had their high bit set already.
// A 0x01 just above a zero byte can be marked too, through the borrow.
std::uint64_t zeroBytes(std::uint64_t word) { return (word - ONES) & ~word & HIGHS; }

// The high bit of every byte a string cannot hold as it is (quote, backslash, control
// characters) or that starts a multi-byte character; the lowest bit set marks the first such
// byte exactly (borrows only spoil the bytes above it).
std::uint64_t stringStops(std::uint64_t word) {
    // XOR with a repeated character turns its matches into zero bytes. For control characters 0x1F
    // - 0x20 wraps and sets the high bit, while 0x20 - 0x20 does not; ~word leaves the bytes from
    // 0x80 up to the last term.
    return zeroBytes(word ^ (ONES * '"')) | zeroBytes(word ^ (ONES * '\\')) | ((word - ONES * 0x20) & ~word & HIGHS) |
           (word & HIGHS);
}

int hexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hexadecimal digits at `at`, or -1.
long hexQuad(const unsigned char* at, const unsigned char* end) {
    // Too few bytes is the same answer as a bad digit, so callers need no length test of their own
    // before asking.
    if (end - at < 4) return -1;
    long value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigit(at[i]);
        if (digit < 0) return -1;
        // "00e9" runs through 0, 0, 14 and 14 * 16 + 9 = 233.
        value = value * 16 + digit;
    }
    return value;
}

// Writes the code point in one to four bytes, six bits to each byte after the first. 0xE9 becomes
// 0xC0 | 3 and 0x80 | 0x29, that is C3 A9. The code is not checked here: surrogates were refused
// or joined before.
void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Decodes the escapes of a string already checked by the scan.
void decodeEscapes(std::string& out, const unsigned char* at, const unsigned char* end) {
    // Each turn copies a run of plain bytes in one append and then handles one escape.
    while (at != end) {
        const unsigned char* plain = at;
        while (at != end && *at != '\\') ++at;
        out.append(reinterpret_cast<const char*>(plain), static_cast<std::size_t>(at - plain));
        if (at == end) return;
        // This byte exists, because scanEscape() refused a backslash with nothing after it. For
        // the same reason the hexQuad() results below cannot be -1.
        const unsigned char escape = at[1];
        at += 2;
        switch (escape) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                auto code = static_cast<std::uint32_t>(hexQuad(at, end));
                at += 4;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    // The cursor stands on the second escape, so + 2 steps over its backslash and
                    // 'u'. The scan has made sure that a low surrogate follows.
                    const auto low = static_cast<std::uint32_t>(hexQuad(at + 2, end));
                    at += 6;
                    // Each half carries ten bits. For D83D DE00 this is 0x10000 + (0x3D << 10) +
                    // 0x200 = 0x1F600.
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, code);
                break;
            }
            default: out += static_cast<char>(escape); break;  // '"', '\\' and '/'
        }
    }
}

}  // namespace

DocumentReader::DocumentReader(std::string text, const ReadOptions& options)
    : m_options(options), m_store(std::make_unique<detail::Store>()) {
    // The text must be in its final place before the pointers below are taken: moving a short
    // string may copy its characters to another address.
    m_store->text = std::move(text);
    m_begin = reinterpret_cast<const unsigned char*>(m_store->text.data());
    m_at = m_begin;
    m_end = m_begin + m_store->text.size();
    const std::size_t size = m_store->text.size();
    // The budget grows with the text but has a floor. If the limits were 4 bytes per text byte and
    // at least 65536, a text of 1000 bytes would get 65536, not 4000.
    m_budget = std::max(static_cast<std::size_t>(static_cast<double>(size) * options.limits.bytesPerTextByte),
                        options.limits.minBytes);
    // A value takes at least two bytes of text with its separator, so this is all the document
    // can take: the room is set aside once and only what is written is ever touched.
    limitNodes();
    // A failed reservation does not leave the constructor as an exception: the reader starts out
    // refused, and read() reports OutOfMemory if the text proves well formed.
    takeOrRefuse([&] { m_store->nodes.reserve(std::min(size / 2 + 2, m_budget / sizeof(Node) + 1)); });
    // The cap keeps a very large maxDepth from reserving memory up front; deeper nesting lets the
    // vector grow.
    m_open.reserve(std::min<std::size_t>(options.limits.maxDepth + 1, 1024));
}

// The text is only viewed, so the caller must keep it alive until read() returns. An empty store
// is made all the same, because open() and refuse() use it without asking for the mode.
DocumentReader::DocumentReader(std::string_view text, const ReadLimits& limits)
    : m_store(std::make_unique<detail::Store>()),
      m_begin(reinterpret_cast<const unsigned char*>(text.data())),
      m_at(m_begin),
      m_end(m_begin + text.size()),
      m_budget(0),
      m_building(false),
      m_checkOnly(true) {
    m_options.limits = limits;
    m_open.reserve(std::min<std::size_t>(limits.maxDepth + 1, 1024));
}

ReadResult DocumentReader::read() {
    ReadResult result;
    // Tested before any scanning, since nodes hold offsets and lengths in 32-bit fields. The text
    // goes back unread, without kept members.
    if (static_cast<std::size_t>(m_end - m_begin) > MAX_TEXT_BYTES) {
        result.outcome = ReadResult::Outcome::TooLarge;
        result.text = std::move(m_store->text);
        return result;
    }
    // A byte order mark may stand before the text, which readers may skip.
    if (m_end - m_at >= 3 && m_at[0] == 0xEF && m_at[1] == 0xBB && m_at[2] == 0xBF) m_at += 3;
    skipWhitespace();
    bool parsed = parse();
    if (parsed) {
        skipWhitespace();
        // parse() stops right after the root value, so a second value such as the 2 in "1 2" is
        // caught here.
        if (m_at != m_end) parsed = expected("nothing but white space after the value");
    }
    if (!parsed) {
        result.outcome = m_tooDeep ? ReadResult::Outcome::TooDeep : ReadResult::Outcome::Malformed;
        // open() sets no problem text when the depth limit is hit, so describe() must not be
        // called then. Otherwise it has to run before the text is moved out below, because it
        // reads through m_begin.
        result.problem = m_tooDeep ? "nested deeper than " + std::to_string(m_options.limits.maxDepth) + " levels"
                                   : describe();
        result.text = std::move(m_store->text);
        return result;
    }
    result.outcome = m_refusal;
    if (m_checkOnly) return result;
    if (m_refusal == ReadResult::Outcome::Read) {
        result.document = Document(std::move(m_store));
        return result;
    }
    if (m_refusal == ReadResult::Outcome::TooLarge || m_refusal == ReadResult::Outcome::OutOfMemory) {
        // The kept members as a small object whose numbers still point into the text.
        auto kept = std::make_unique<detail::Store>();
        // The text moves into the same store as the copied nodes, so the offsets of the kept
        // numbers remain right.
        kept->text = std::move(m_store->text);
        kept->nodes.push_back(detail::makeNode(NodeKind::Object, 0, static_cast<std::uint32_t>(m_kept.size())));
        for (const KeptMember& member : m_kept) {
            // Names go to the decoded store even when they had no escapes, because m_kept holds
            // them as separate strings and not as places in the text.
            kept->nodes.push_back(detail::makeNode(NodeKind::DecodedString, static_cast<std::uint32_t>(kept->decoded.size()),
                                                   static_cast<std::uint32_t>(member.key.size())));
            kept->decoded += member.key;
            kept->nodes.push_back(member.value);
        }
        // The end index is known only now. One kept member gives three nodes: the object with
        // first = 3, its key and its value.
        kept->nodes[0].first = static_cast<std::uint32_t>(kept->nodes.size());
        result.document = Document(std::move(kept));
        return result;
    }
    result.text = std::move(m_store->text);
    return result;
}

std::string DocumentReader::describe() const {
    std::size_t line = 1;
    const unsigned char* lineStart = m_begin;
    for (const unsigned char* at = m_begin; at != m_at; ++at) {
        if (*at == '\n') {
            ++line;
            lineStart = at + 1;
        }
    }
    std::string description = "syntax error at line " + std::to_string(line) + ", column " +
                              std::to_string(m_at - lineStart + 1) + ": ";
    switch (m_wording) {
        case Wording::Alone: return description + m_problem;
        case Wording::ExpectedFound: return description + "expected " + m_problem + ", found " + found();
        case Wording::Showing: return description + m_problem + ": " + found();
    }
    return description + m_problem;
}

std::string DocumentReader::found() const {
    if (m_at == m_end) return "the end of the input";
    const auto wordByte = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '+' ||
               c == '-' || c == '.';
    };
    const unsigned char c = *m_at;
    if (wordByte(c)) {
        // A word or number as far as it goes, shortened: a number may run for megabytes.
        constexpr std::size_t SHOWN = 24;
        const unsigned char* end = m_at;
        while (end != m_end && wordByte(*end) && static_cast<std::size_t>(end - m_at) <= SHOWN) ++end;
        // The loop above runs one byte past SHOWN to learn whether more follows. A word of 24
        // bytes is shown whole; one of 25 is cut to 24 and gets the dots.
        const bool cut = static_cast<std::size_t>(end - m_at) > SHOWN;
        const std::string word(reinterpret_cast<const char*>(m_at), cut ? SHOWN : static_cast<std::size_t>(end - m_at));
        return "'" + word + (cut ? "...'" : "'");
    }
    if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
    // Other bytes by their value: the description stays plain ASCII whatever the text holds.
    constexpr char HEX[] = "0123456789ABCDEF";
    return std::string("byte 0x") + HEX[c >> 4] + HEX[c & 15];
}

// Turns the rest of the pass into a check: emit() and close() write nothing from here on, while
// m_kept stays and goes on being filled. Swapping with an empty container releases the memory,
// which clear() would hold on to.
void DocumentReader::refuse(ReadResult::Outcome outcome) {
    m_building = false;
    m_refusal = outcome;
    // Its memory is given back now, not after the rest of the text is checked.
    std::vector<Node>().swap(m_store->nodes);
    std::string().swap(m_store->decoded);
}

bool DocumentReader::open(NodeKind kind) {
    // Tested before the push, so maxDepth is the number of containers that may be open at once:
    // with 2, "[[1]]" passes and a third '[' is refused.
    if (m_open.size() >= m_options.limits.maxDepth) {
        m_tooDeep = true;
        return false;
    }
    if (m_open.empty() && kind != NodeKind::Object && m_options.objectRootOnly) {
        refuse(ReadResult::Outcome::NotAnObject);
    }
    // The index is taken before emit() adds the node, so it is the node's own. End and count are
    // written as 0 until close() knows them.
    m_open.push_back(Frame{static_cast<std::uint32_t>(m_store->nodes.size()), 0, kind == NodeKind::Object});
    emit(detail::makeNode(kind, 0, 0));
    ++m_at;
    return true;
}

void DocumentReader::close() {
    const Frame frame = m_open.back();
    m_open.pop_back();
    ++m_at;
    // After a refusal the node list is empty and the recorded index points at nothing, so the node
    // must not be touched.
    if (m_building) {
        // The list's size is now the index one past the last descendant. For {"a":1} the object is
        // node 0, the key 1 and the number 2, so the object gets first = 3 and a count of 1.
        m_store->nodes[frame.node] = detail::makeNode(frame.object ? NodeKind::Object : NodeKind::Array,
                                                      static_cast<std::uint32_t>(m_store->nodes.size()), frame.count);
    }
}

// A state machine of three labels: value and key expect a token with white space already skipped,
// and after decides what may follow a finished value. Nesting lives in m_open and not in
// recursion, so deep input does not use up the call stack.
bool DocumentReader::parse() {
value:
    if (m_at == m_end) return expected("a value");
    switch (*m_at) {
        case '{':
            if (!open(NodeKind::Object)) return false;
            skipWhitespace();
            if (m_at != m_end && *m_at == '}') {
                close();
                goto after;
            }
            // Only the test above accepts '}' straight after '{'. After a comma the path leads
            // directly to key, so a trailing comma as in {"a":1,} is refused.
            goto key;
        case '[':
            if (!open(NodeKind::Array)) return false;
            skipWhitespace();
            if (m_at != m_end && *m_at == ']') {
                close();
                goto after;
            }
            // Counts the element about to be read; the others are counted at their commas. Object
            // members are counted in readKey() instead.
            ++m_open.back().count;
            goto value;
        default:
            // The refusal only stops the building. The value is still read, so a malformed scalar
            // root is reported as malformed.
            if (m_open.empty() && m_options.objectRootOnly) refuse(ReadResult::Outcome::NotAnObject);
            if (!readScalarValue()) return false;
            goto after;
    }

key:
    if (m_at == m_end || *m_at != '"') return expected("a string for a member name");
    if (!readKey()) return false;
    skipWhitespace();
    if (m_at == m_end || *m_at != ':') return expected("':' after a member name");
    ++m_at;
    skipWhitespace();
    goto value;

after:
    // With no container open, the value just finished was the root. What follows it is left to
    // read().
    if (m_open.empty()) return true;
    skipWhitespace();
    if (m_at == m_end) return expected(m_open.back().object ? "',' or '}' after a member" : "',' or ']' after an element");
    if (m_open.back().object) {
        if (*m_at == ',') {
            ++m_at;
            skipWhitespace();
            goto key;
        }
        if (*m_at == '}') {
            close();
            goto after;
        }
        return expected("',' or '}' after a member");
    }
    if (*m_at == ',') {
        ++m_at;
        skipWhitespace();
        ++m_open.back().count;
        goto value;
    }
    if (*m_at == ']') {
        close();
        goto after;
    }
    return expected("',' or ']' after an element");
}

bool DocumentReader::readString(std::string* name) {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool escaped = false;
    if (!scanString(offset, length, escaped)) return false;
    // The name is made before the m_building test, so that root members to be kept are still
    // recognised after a refusal.
    if (name != nullptr) {
        *name = escaped ? decode(offset, length) : std::string(m_store->text, offset, length);
    }
    if (!m_building) return true;
    if (!escaped) {
        emit(detail::makeNode(NodeKind::String, offset, length));
        return true;
    }
    const auto start = static_cast<std::uint32_t>(m_store->decoded.size());
    takeOrRefuse([&] { decodeEscapes(m_store->decoded, m_begin + offset, m_begin + offset + length); });
    // The string just decoded used up part of the shared budget, so the node limit has to shrink
    // before the emit() below tests it.
    limitNodes();
    // Decoding may have run out of memory; refuse() then emptied the decoded store, and start no
    // longer refers to anything.
    if (!m_building) return true;
    emit(detail::makeNode(NodeKind::DecodedString, start, static_cast<std::uint32_t>(m_store->decoded.size()) - start));
    return true;
}

bool DocumentReader::readKey() {
    ++m_open.back().count;
    // Below the root, or with nothing to keep, no copy of the name is made; the common case costs
    // only the scan.
    if (m_open.size() > 1 || m_options.keptRootMembers.empty()) {
        return readString(nullptr);
    }
    std::string name;
    if (!readString(&name)) return false;
    const auto& kept = m_options.keptRootMembers;
    const auto found = std::find(kept.begin(), kept.end(), name);
    // Points into the reader's own options, not at the local name, so it is still valid when the
    // value is read.
    m_keptKey = found == kept.end() ? nullptr : &*found;
    return true;
}

bool DocumentReader::readScalarValue() {
    // Only a root member's number, boolean or null is kept.
    const std::string* const keptKey = m_open.size() == 1 ? m_keptKey : nullptr;
    m_keptKey = nullptr;
    Node node{};
    switch (*m_at) {
        case '"': return readString(nullptr);
        case 't':
            if (!scanLiteral("true")) return false;
            node = detail::makeNode(NodeKind::Boolean, 0, 1);
            break;
        case 'f':
            if (!scanLiteral("false")) return false;
            node = detail::makeNode(NodeKind::Boolean, 0, 0);
            break;
        case 'n':
            if (!scanLiteral("null")) return false;
            node = detail::makeNode(NodeKind::Null, 0, 0);
            break;
        default:
            if (!scanNumber(node)) return false;
            break;
    }
    if (keptKey != nullptr) {
        const auto found = std::find_if(m_kept.begin(), m_kept.end(),
                                        [&](const KeptMember& member) { return member.key == *keptKey; });
        if (found == m_kept.end()) {
            m_kept.push_back(KeptMember{*keptKey, node});
        } else {
            // A later value replaces the earlier one: {"id":1,"id":2} keeps 2, which matches what
            // find() returns for a repeated name.
            found->value = node;
        }
    }
    emit(node);
    return true;
}

std::string DocumentReader::decode(std::uint32_t offset, std::uint32_t length) const {
    std::string out;
    decodeEscapes(out, m_begin + offset, m_begin + offset + length);
    return out;
}

bool DocumentReader::scanLiteral(std::string_view word) {
    // Only the letters of the word are compared. "truex" passes here and fails in the caller,
    // where x is neither a separator nor a closing bracket. On a mismatch the cursor stays at the
    // start, so the whole word can be shown.
    if (static_cast<std::size_t>(m_end - m_at) < word.size() || std::memcmp(m_at, word.data(), word.size()) != 0) {
        return expected("a value");
    }
    m_at += word.size();
    return true;
}

bool DocumentReader::scanString(std::uint32_t& offset, std::uint32_t& length, bool& escaped) {
    ++m_at;  // the opening quote
    const unsigned char* const start = m_at;
    for (;;) {
        // A word is loaded only while eight bytes remain, so the load does not run past the text.
        // The last bytes go one at a time through the tests below.
        while (m_end - m_at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, m_at, 8);
            const std::uint64_t stops = stringStops(word);
            if (stops != 0) {
                // Each mark is the top bit of its byte, so a first stop in byte 3 is bit 31, and
                // 31 / 8 moves the cursor by 3.
                m_at += std::countr_zero(stops) / 8;
                break;
            }
            m_at += 8;
        }
        if (m_at == m_end) return expected("'\"' to end the string");
        const unsigned char c = *m_at;
        if (c == '"') break;
        if (c == '\\') {
            escaped = true;
            if (!scanEscape()) return false;
        } else if (c < 0x20) {
            return failShowing("control character in a string");
        } else if (c >= 0x80) {
            if (!scanUtf8()) return false;
        } else {
            ++m_at;
        }
    }
    offset = offsetOf(start);
    // The length counts the bytes as written: a, backslash, n is 3 here although it decodes to 2
    // characters.
    length = static_cast<std::uint32_t>(m_at - start);
    ++m_at;  // the closing quote
    return true;
}

bool DocumentReader::scanEscape() {
    if (m_end - m_at < 2) {
        // Steps past the backslash to the end of the text, so that the message says the input
        // ended. The default case below steps onto the wrong letter for the same purpose.
        ++m_at;
        return expected("an escape after '\\'");
    }
    switch (m_at[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': m_at += 2; return true;
        case 'u': break;
        default: ++m_at; return expected("an escape after '\\'");
    }
    const long code = hexQuad(m_at + 2, m_end);
    if (code < 0) return fail("\\u must be followed by four hexadecimal digits");
    m_at += 6;
    if (code >= 0xDC00 && code <= 0xDFFF) return fail("low surrogate without a high surrogate before it");
    // Codes outside the surrogates are complete in one escape. Only a high surrogate goes on, and
    // it must be followed at once by an escaped low one.
    if (code < 0xD800 || code > 0xDBFF) return true;
    if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u') return fail("high surrogate without a low surrogate");
    const long low = hexQuad(m_at + 2, m_end);
    // The -1 of a missing or bad digit is below 0xDC00 as well, so this one test covers it.
    if (low < 0xDC00 || low > 0xDFFF) return fail("high surrogate without a low surrogate");
    m_at += 6;
    return true;
}

bool DocumentReader::scanUtf8() {
    const unsigned char lead = *m_at;
    std::size_t tail = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of ASCII, and leads
    // above F4 because they pass U+10FFFF. The narrowed second byte does the rest: E0 and F0
    // refuse overlong forms, ED the surrogates, F4 codes past U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        tail = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        tail = 2;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        tail = 3;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return failShowing("invalid UTF-8 in a string");
    }
    // A sequence needs tail + 1 bytes, hence <= and not <. This test must stand first, as it keeps
    // m_at[1] and the loop below within the text.
    if (static_cast<std::size_t>(m_end - m_at) <= tail || m_at[1] < low || m_at[1] > high) {
        return failShowing("invalid UTF-8 in a string");
    }
    for (std::size_t next = 2; next <= tail; ++next) {
        if (m_at[next] < 0x80 || m_at[next] > 0xBF) return failShowing("invalid UTF-8 in a string");
    }
    m_at += tail + 1;
    return true;
}

bool DocumentReader::scanNumber(Node& node) {
    const unsigned char* const start = m_at;
    const auto isDigit = [this] { return m_at != m_end && *m_at >= '0' && *m_at <= '9'; };
    if (*m_at == '-') ++m_at;
    // Any character that starts no value ends up here through the default case of
    // readScalarValue(), hence the general wording when nothing was consumed.
    if (!isDigit()) return expected(m_at == start ? "a value" : "a digit after '-'");
    // Digits of the integer part that count towards the magnitude.
    long magnitude = 0;
    // A leading zero stands alone: in "01" the scan ends after the 0, and the 1 is refused by the
    // caller as an unexpected character. Zero adds nothing to the magnitude.
    if (*m_at == '0') {
        ++m_at;
    } else {
        while (isDigit()) {
            ++m_at;
            ++magnitude;
        }
    }
    bool fraction = false;
    if (m_at != m_end && *m_at == '.') {
        ++m_at;
        if (!isDigit()) return expected("a digit after '.'");
        while (isDigit()) ++m_at;
        fraction = true;
    }
    if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
        ++m_at;
        bool negative = false;
        if (m_at != m_end && (*m_at == '+' || *m_at == '-')) {
            negative = *m_at == '-';
            ++m_at;
        }
        if (!isDigit()) return expected("a digit in the exponent");
        long exponent = 0;
        while (isDigit()) {
            // The cap keeps a long run of exponent digits from overflowing the long, and is still
            // far above the 308 tested below.
            exponent = std::min(exponent * 10 + (*m_at - '0'), 1000000L);
            ++m_at;
        }
        // The value lies below ten to this power: 12e3 gives 2 + 3 = 5, and 12000 is less than
        // 100000.
        magnitude += negative ? -exponent : exponent;
        fraction = true;
    }
    const auto length = static_cast<std::size_t>(m_at - start);
    // The node keeps its length in the bits below the kind, and a longer one would spill into the
    // kind.
    if (length > detail::PAYLOAD_MASK) return fail("number too long");
    // Below 10^308 a number is a finite double; above, the library refuses what strtod makes
    // infinite.
    if (magnitude > 308) {
        // The estimate can be too high, so the number is really converted before it is refused:
        // 0e400 has magnitude 400 but is zero and passes, while 1e400 is infinite and fails.
        const Number value = numberOfText(std::string_view(reinterpret_cast<const char*>(start), length));
        if (value.type == Number::Type::Float && std::isinf(value.floatValue)) {
            // Back to the first character, so that the message points at the number and shows it.
            m_at = start;
            return expected("a number within the range of doubles");
        }
    }
    // Only the place and the length are stored; the digits are converted when a reader asks for
    // Value::number().
    node = detail::makeNode(fraction ? NodeKind::Fraction : NodeKind::Integer, offsetOf(start),
                            static_cast<std::uint32_t>(length));
    return true;
}

ReadResult readDocument(std::string text, const ReadOptions& options) {
    return DocumentReader(std::move(text), options).read();
}

ReadResult checkDocument(std::string_view text, const ReadLimits& limits) {
    // The reader keeps a view, which is enough because it is gone before this call returns.
    return DocumentReader(text, limits).read();
}

}  // namespace stvcc::json
