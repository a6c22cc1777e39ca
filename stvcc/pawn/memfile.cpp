// Growable in-memory files: the assembler text never touches the disk unless dumped.
#include "stvcc/pawn/sc.h"

#include <cstdlib>
#include <cstring>

// Keeps a named file in one heap block and carries out reads, writes, seeks and line reads on it
// through a single position that they all share. A write past the capacity reallocates the block,
// so a pointer into the data does not outlive the next write. The length is the furthest point
// written and bounds what reads return. The mf functions are the outer layer: they wrap the
// memfile ones, add a clamped seek and line access, and touch the disk only when dumping.
memfile_t* memfile_creat(const char* name, std::size_t size) {
    auto* mf = static_cast<memfile_t*>(std::malloc(sizeof(memfile_t)));
    if (mf == nullptr)
        return nullptr;
    // A zero size still asks for one byte, because malloc(0) may return null and would look like a
    // failure.
    mf->data = static_cast<char*>(std::malloc(size > 0 ? size : 1));
    mf->name = duplicatestring(name != nullptr ? name : "");
    // Either allocation may have failed; free ignores null, so one path cleans up both cases.
    if (mf->data == nullptr || mf->name == nullptr) {
        std::free(mf->data);
        std::free(mf->name);
        std::free(mf);
        return nullptr;
    }
    mf->position = 0;
    mf->length = 0;
    mf->capacity = size;
    return mf;
}

void memfile_destroy(memfile_t* mf) {
    if (mf == nullptr)
        return;
    std::free(mf->name);
    std::free(mf->data);
    std::free(mf);
}

void memfile_seek(memfile_t* mf, std::int64_t offset) {
    mf->position = static_cast<std::uint64_t>(offset);
}

std::int64_t memfile_tell(memfile_t* mf) {
    return static_cast<std::int64_t>(mf->position);
}

std::size_t memfile_read(memfile_t* mf, void* buffer, std::size_t count) {
    // Ruling out a position at or past the end first keeps the unsigned subtraction below from
    // wrapping.
    if (count == 0 || mf->position >= mf->length)
        return 0;
    std::uint64_t avail = mf->length - mf->position;
    if (count > avail)
        count = static_cast<std::size_t>(avail);
    std::memcpy(buffer, mf->data + mf->position, count);
    mf->position += count;
    return count;
}

bool memfile_write(memfile_t* mf, const void* buffer, std::size_t count) {
    if (mf->position + count > mf->capacity) {
        // Doubling the sum keeps reallocations rare: with capacity 4096, position 4090 and count
        // 10, the new capacity is 8212.
        std::uint64_t newcap = 2 * (mf->capacity + count);
        char* grown = static_cast<char*>(std::realloc(mf->data, newcap));
        // A failed realloc leaves the old block in place, so the file keeps its contents, position
        // and capacity.
        if (grown == nullptr)
            return false;
        mf->data = grown;
        mf->capacity = newcap;
    }
    if (count > 0)
        std::memcpy(mf->data + mf->position, buffer, count);
    mf->position += count;
    // Overwriting earlier bytes leaves the length alone; it grows only when the position passes
    // it.
    if (mf->position > mf->length)
        mf->length = mf->position;
    return true;
}

memfile_t* mfcreate(const char* filename) {
    return memfile_creat(filename, 4096);
}

void mfclose(memfile_t* mf) {
    memfile_destroy(mf);
}

// Returns 1 only if every byte was written and the close succeeded, since buffered data may fail
// to reach the disk as late as fclose. An empty file still creates or truncates its target.
int mfdump(memfile_t* mf) {
    FILE* fp = std::fopen(mf->name, "wb");
    if (fp == nullptr)
        return 0;
    std::size_t written = mf->length > 0 ? std::fwrite(mf->data, 1, mf->length, fp) : 0;
    int closed = std::fclose(fp);
    return written == mf->length && closed == 0;
}

std::int64_t mflength(const memfile_t* mf) {
    return static_cast<std::int64_t>(mf->length);
}

std::int64_t mfseek(memfile_t* mf, std::int64_t offset, int whence) {
    if (mf->length == 0)
        return 0;
    std::int64_t length = static_cast<std::int64_t>(mf->length);
    // Any whence other than 1 or 2 counts from the start. The result is clamped to the contents:
    // at length 100, whence 2 with offset -30 gives 70, and with offset 5 gives 100.
    std::int64_t target = offset;
    if (whence == 1)
        target = static_cast<std::int64_t>(mf->position) + offset;
    else if (whence == 2)
        target = length + offset;
    if (target < 0)
        target = 0;
    if (target > length)
        target = length;
    mf->position = static_cast<std::uint64_t>(target);
    return target;
}

std::size_t mfwrite(memfile_t* mf, const unsigned char* buffer, std::size_t size) {
    return memfile_write(mf, buffer, size) ? size : 0;
}

std::size_t mfread(memfile_t* mf, unsigned char* buffer, std::size_t size) {
    return memfile_read(mf, buffer, size);
}

// One line (with its '\n') or size - 1 bytes, whichever is shorter; when a '\0' comes before
// the '\n', the size - 1 bytes (or what is left) are taken as they are. Only the line is copied: the assembler reads its
// text three times, a line at a time, into a 512-byte buffer.
char* mfgets(memfile_t* mf, char* string, std::size_t size) {
    if (size == 0 || mf->position >= mf->length)
        return nullptr;
    const char* source = mf->data + mf->position;
    const std::uint64_t avail = mf->length - mf->position;
    // One byte of the buffer is reserved for the terminator, so a size of 512 takes at most 511
    // bytes.
    std::size_t keep = avail < size - 1 ? static_cast<std::size_t>(avail) : size - 1;
    if (const void* lf = std::memchr(source, '\n', keep); lf != nullptr) {
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - source);
        if (std::memchr(source, '\0', at) == nullptr)
            keep = at + 1;
    }
    std::memcpy(string, source, keep);
    string[keep] = '\0';
    mf->position += keep;
    return string;
}

int mfputs(memfile_t* mf, const char* string) {
    // The terminating zero is not stored, so successive strings join up; an empty string counts as
    // success.
    std::size_t length = std::strlen(string);
    return mfwrite(mf, reinterpret_cast<const unsigned char*>(string), length) == length;
}
