// Staging buffer: assembler text is held back here so the parser can drop or reorder it and the
// peephole optimiser can shorten it before it reaches the assembler text file.
#include "stvcc/pawn/sc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

int staging = 0;
int stgidx = 0;

namespace {

char* stgbuf = nullptr;
int stgmax = 0;
char* stgpipe = nullptr;
int pipemax = 0;
int pipeidx = 0;

// Makes room for position `pos` in a growing array; past the limit the compile stops.
void grow(char*& buffer, int& capacity, int pos) {
    if (pos < capacity)
        return;
    if (pos >= sSTG_LIMIT) {
        error(102, "staging buffer");
        return;
    }
    int newcap = pos + 513;
    char* grown = static_cast<char*>(std::realloc(buffer, static_cast<std::size_t>(newcap)));
    if (grown == nullptr) {
        error(102, "staging buffer");
        return;
    }
    if (buffer == nullptr)
        grown[0] = '\0';
    buffer = grown;
    capacity = newcap;
}

void stgstore(char byte) {
    grow(stgbuf, stgmax, stgidx + 1);
    stgbuf[stgidx++] = byte;
}

// Appends a text and its terminator at `index`. The arrays grow one position at a time, so
// that where the limit strikes does not depend on how the text was split; text that fits is
// copied whole.
void append(char*& buffer, int& capacity, int& index, const char* text, std::size_t size) {
    const int length = static_cast<int>(size);
    if (buffer != nullptr && index + length + 1 < capacity) {
        std::memcpy(buffer + index, text, size);
        buffer[index + length] = '\0';
        index += length + 1;
        return;
    }
    for (int i = 0; i < length; ++i) {
        grow(buffer, capacity, index + 1);
        buffer[index++] = text[i];
    }
    grow(buffer, capacity, index + 1);
    buffer[index++] = '\0';
}

// Where the next text goes in a buffer of zero-terminated strings: over the terminator of an
// unfinished string (one that does not end a line), so that the text continues it.
int continue_at(const char* buffer, int index) {
    return index >= 2 && buffer[index - 1] == '\0' && buffer[index - 2] != '\n' ? index - 1 : index;
}

void flush_line() {
    if (sc_status == 2)
        pc_writeasm(outf, stgbuf);
    stgbuf[0] = '\0';
}

}  // namespace

int rebuffer(const char* text) {
    return rebuffer_n(text, std::strlen(text));
}

int rebuffer_n(const char* text, std::size_t length) {
    if (sc_status != 2)
        return 1;
    pipeidx = continue_at(stgpipe, pipeidx);
    append(stgpipe, pipemax, pipeidx, text, length);
    return 1;
}

int filewrite(const char* text) {
    if (sc_status == 2)
        return pc_writeasm(outf, text);
    return 1;
}

void stgset(int onoff) {
    staging = onoff;
    if (onoff) {
        if (stgbuf == nullptr) {
            grow(stgbuf, stgmax, 0);
        } else if (stgbuf[0] != '\0') {
            // An unfinished line collected outside staging goes out first.
            flush_line();
        }
        stgidx = 0;
    } else if (stgbuf != nullptr) {
        stgbuf[0] = '\0';
        stgidx = 0;
    }
}

void stgwrite(const char* st) {
    stgwrite_n(st, std::strlen(st));
}

void stgwrite_n(const char* st, std::size_t size) {
    if (staging) {
        stgidx = continue_at(stgbuf, stgidx);
        append(stgbuf, stgmax, stgidx, st, size);
        return;
    }
    if (stgbuf == nullptr)
        grow(stgbuf, stgmax, 0);
    int length = static_cast<int>(std::strlen(stgbuf));
    int add = static_cast<int>(size);
    if (length + add >= sSTG_LIMIT - 1)
        error(102, "staging buffer");
    grow(stgbuf, stgmax, length + add + 1);
    std::memcpy(stgbuf + length, st, size);
    stgbuf[length + add] = '\0';
    length += add;
    if (length > 0 && stgbuf[length - 1] == '\n')
        flush_line();
}

namespace {

// Copies `n` bytes, at most 16, without a library call: two overlapping moves.
void copy_short(char* out, const char* in, std::size_t n) {
    if (n >= 8) {
        std::uint64_t head, tail;
        std::memcpy(&head, in, 8);
        std::memcpy(&tail, in + n - 8, 8);
        std::memcpy(out, &head, 8);
        std::memcpy(out + n - 8, &tail, 8);
    } else if (n >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, in, 4);
        std::memcpy(&tail, in + n - 4, 4);
        std::memcpy(out, &head, 4);
        std::memcpy(out + n - 4, &tail, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = in[i];
    }
}

}  // namespace

bool stgwrite_instruction(const char* mnemonic, const char* operand, int operand_length) {
    // Room for any instruction line: a longer one is left to the general path.
    constexpr int kRoom = 128;
    if (!staging || stgbuf == nullptr || stgidx + kRoom >= stgmax)
        return false;
    const int at = continue_at(stgbuf, stgidx);
    char* out = stgbuf + at;
    const char* const limit = stgbuf + stgidx + kRoom - 4;
    const auto copy = [&](const char* text) {
        for (; *text != '\0'; ++text) {
            if (out >= limit)
                return false;
            *out++ = *text;
        }
        return true;
    };
    *out++ = '\t';
    bool copied = copy(mnemonic);
    if (copied && operand != nullptr) {
        *out++ = ' ';
        if (operand_length >= 0 && operand_length <= 16) {
            copy_short(out, operand, static_cast<std::size_t>(operand_length));
            out += operand_length;
        } else {
            copied = copy(operand);
        }
    }
    if (!copied) {
        stgbuf[at] = '\0';   // the string end this write began on, when it continued one
        return false;
    }
    *out++ = '\n';
    *out++ = '\0';
    stgidx = static_cast<int>(out - stgbuf);
    return true;
}

void stgmark(char mark) {
    if (staging)
        stgstore(mark);
}

void stgdel(int index, cell code_index) {
    if (!staging)
        return;
    stgidx = index;
    code_idx = code_index;
}

// Processes staged text from start to end into the pipe; true when a reorder group was met.
int stgstring(int start, int end) {
    int ptr = start;
    bool reordered = false;
    while (ptr < end) {
        if (static_cast<unsigned char>(stgbuf[ptr]) != 1) {
            int runstart = ptr;
            while (ptr < end && static_cast<unsigned char>(stgbuf[ptr]) != 1)
                ptr += static_cast<int>(std::strlen(stgbuf + ptr)) + 1;
            if (ptr > end)
                ptr = end;
            stgopt(stgbuf + runstart, stgbuf + ptr, rebuffer);
            continue;
        }
        reordered = true;
        struct Part { int start, end; };
        std::vector<Part> parts(127, Part{-1, -1});
        int numparts = 0;
        int current = -1;
        int level = 1;
        ++ptr;
        while (ptr < end) {
            unsigned char c = static_cast<unsigned char>(stgbuf[ptr]);
            if (c == 2) {
                ++ptr;
                if (--level == 0) {
                    if (current >= 0)
                        parts[current].end = ptr - 1;
                    break;
                }
            } else if (c == 1) {
                ++level;
                ++ptr;
            } else if (c < 128) {
                ptr += static_cast<int>(std::strlen(stgbuf + ptr)) + 1;
            } else {
                if (level == 1) {
                    if (current >= 0)
                        parts[current].end = ptr;
                    current = c - 128;
                    parts[current].start = ptr + 1;
                    if (current + 1 > numparts)
                        numparts = current + 1;
                }
                ++ptr;
            }
        }
        if (current >= 0 && parts[current].end < 0)
            parts[current].end = ptr;
        for (int i = numparts - 1; i >= 0; --i)
            if (parts[i].start >= 0)
                stgstring(parts[i].start, parts[i].end);
    }
    return reordered;
}

void stgout(int index) {
    if (!staging)
        return;
    if (sc_status == 2) {
        bool reordered = stgstring(index, stgidx) != 0;
        if (reordered) {
            // Parts were optimised one by one; joined they may offer more.
            stgopt(stgpipe, stgpipe + pipeidx, filewrite);
        } else {
            for (int pos = 0; pos < pipeidx; pos += static_cast<int>(std::strlen(stgpipe + pos)) + 1)
                pc_writeasm(outf, stgpipe + pos);
        }
    }
    stgidx = index;
    pipeidx = 0;
}

void stgbuffer_cleanup(void) {
    std::free(stgbuf);
    stgbuf = nullptr;
    stgmax = 0;
    std::free(stgpipe);
    stgpipe = nullptr;
    pipemax = 0;
    pipeidx = 0;
    staging = 0;
    stgidx = 0;
}
