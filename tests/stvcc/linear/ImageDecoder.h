// Reads a device image back into cells, actions and chains, checking the layout's rules on the way.
#pragma once

// Reads a device image back into its records, checking every rule of the layout on the way:
// chain offsets point where the records really start, padding is zero, reserved fields hold
// their values and the last record ends exactly at the end of the image.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "stvcc/Result.h"

namespace stvcc::linear::testing {

// Parses a binary device image into plain records so that tests can compare fields instead of
// bytes. One cursor moves forward through the header, the chain offsets, the two cell tables and
// the chains, and nothing is read twice. The first broken rule is kept as the error text; later
// ones are ignored, and the caller gets either the whole decoded image or that text.
struct DecodedCell {
    std::uint16_t typeCode = 0;
    std::vector<std::uint8_t> bytes;  // word count x 4 bytes, padding included
};

struct DecodedAction {
    std::uint16_t opcode = 0;
    std::vector<std::uint16_t> params;
    std::uint16_t thenNumber = 0;
    std::uint16_t elseNumber = 0;
};

struct DecodedChain {
    std::uint16_t triggerId = 0;
    std::vector<std::uint16_t> triggerParams;
    std::vector<DecodedAction> actions;
};

struct DecodedImage {
    std::uint16_t protocolVersion = 0;
    std::vector<DecodedCell> consts;
    std::vector<DecodedCell> globals;  // below protocol 4: type code 0 and the bare word
    std::vector<DecodedChain> chains;
};

// Good for a single pass: the cursor and the error are not reset, so a second read() would
// continue where the first stopped.
class ImageReader {
public:
    explicit ImageReader(const std::vector<std::uint8_t>& image) : m_image(image) {}

    Result<DecodedImage, std::string> read() {
        DecodedImage out;
        const std::uint16_t version = u16();
        const std::uint16_t chainCount = u16();
        std::vector<std::uint32_t> offsets;
        // The offsets come before the records they describe, so they are kept here and compared
        // once the cursor reaches each chain.
        for (std::uint16_t i = 0; i < chainCount; ++i) offsets.push_back(u32());
        // The read is part of the condition, so the cursor passes this word whether or not an
        // error is already recorded.
        expect(u32() == 1, "reserved header word is not 1");
        out.protocolVersion = version;
        readCells(out.consts, true);
        readCells(out.globals, version >= 4);
        for (std::uint16_t i = 0; i < chainCount && m_error.empty(); ++i) {
            // Offsets count four-byte words from the start of the image. With one chain and two
            // empty tables, 20 bytes come first (version and count, offset, reserved word, two
            // cell counts), so the offset must be 5.
            expect(m_pos == static_cast<std::size_t>(offsets[i]) * 4,
                   "chain " + std::to_string(i) + " starts at byte " + std::to_string(m_pos) + ", its offset says word " +
                       std::to_string(offsets[i]));
            out.chains.push_back(readChain());
        }
        // The cursor never passes the end, so the subtraction cannot wrap below zero.
        expect(m_pos == m_image.size(), "image has " + std::to_string(m_image.size() - m_pos) + " bytes after the last record");
        // An error discards everything decoded so far, as records read after it may hold filler
        // zeros.
        if (!m_error.empty()) return Result<DecodedImage, std::string>(m_error);
        return Result<DecodedImage, std::string>::ok(std::move(out));
    }

private:
    void expect(bool condition, const std::string& message) {
        // Keeps the first failure only, since one wrong count usually makes the fields after it
        // wrong too.
        if (!condition && m_error.empty()) m_error = message;
    }

    std::uint8_t byte() {
        // Past the end, reads yield 0 without moving the cursor. Callers need no check after each
        // field; their record loops stop on the recorded error.
        if (m_pos >= m_image.size()) {
            expect(false, "image ends inside a record");
            return 0;
        }
        return m_image[m_pos++];
    }
    std::uint16_t u16() {
        // Low byte first: 0x34, 0x12 gives 0x1234. It is read in its own statement because the
        // operands of | have no fixed evaluation order.
        const std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | (byte() << 8));
    }
    std::uint32_t u32() {
        const std::uint32_t low = u16();
        return low | (static_cast<std::uint32_t>(u16()) << 16);
    }

    void readCells(std::vector<DecodedCell>& cells, bool records) {
        const std::uint32_t count = u32();
        // The error check also ends the loop early when a corrupt count promises far more cells
        // than the image holds.
        for (std::uint32_t i = 0; i < count && m_error.empty(); ++i) {
            DecodedCell cell;
            // A bare cell has no type or length in front of it, so it is one word, four bytes.
            std::uint16_t words = 1;
            if (records) {
                cell.typeCode = u16();
                words = u16();
                expect(words >= 1, "a variable record of zero words");
            }
            for (std::uint32_t b = 0; b < words * 4u; ++b) cell.bytes.push_back(byte());
            cells.push_back(std::move(cell));
        }
    }

    DecodedChain readChain() {
        DecodedChain chain;
        expect(u16() == 0, "reserved chain field is not 0");
        const std::uint16_t actionCount = u16();
        chain.triggerId = u16();
        const std::uint16_t triggerWords = u16();
        for (std::uint16_t i = 0; i < triggerWords; ++i) chain.triggerParams.push_back(u16());
        // An odd number of 16-bit words is followed by one zero word, which keeps the next field
        // on a four-byte boundary: 3 parameters take 6 bytes plus 2 of padding.
        if (triggerWords % 2 != 0) expect(u16() == 0, "trigger padding is not 0");
        for (std::uint16_t a = 0; a < actionCount && m_error.empty(); ++a) {
            DecodedAction action;
            action.opcode = u16();
            expect(action.opcode <= 0xFF, "opcode wider than 8 bits");
            const std::uint16_t paramWords = u16();
            for (std::uint16_t i = 0; i < paramWords; ++i) action.params.push_back(u16());
            if (paramWords % 2 != 0) expect(u16() == 0, "parameter padding is not 0");
            action.thenNumber = u16();
            action.elseNumber = u16();
            // With 3 actions the numbers 0 to 3 pass and 4 fails.
            expect(action.thenNumber <= actionCount && action.elseNumber <= actionCount,
                   "a successor beyond the chain's actions");
            chain.actions.push_back(std::move(action));
        }
        return chain;
    }

    // Held by reference, so the image must outlive the reader.
    const std::vector<std::uint8_t>& m_image;
    std::size_t m_pos = 0;
    std::string m_error;
};

inline Result<DecodedImage, std::string> decodeImage(const std::vector<std::uint8_t>& image) {
    return ImageReader(image).read();
}

}  // namespace stvcc::linear::testing
