// Growable in-memory files: the assembler text never touches the disk unless dumped.
#include "stvcc/pawn/sc.h"

#include <cstdlib>
#include <cstring>

memfile_t* memfile_creat(const char* name, std::size_t size) {
    auto* mf = static_cast<memfile_t*>(std::malloc(sizeof(memfile_t)));
    if (mf == nullptr)
        return nullptr;
    mf->data = static_cast<char*>(std::malloc(size > 0 ? size : 1));
    mf->name = duplicatestring(name != nullptr ? name : "");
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
        std::uint64_t newcap = 2 * (mf->capacity + count);
        char* grown = static_cast<char*>(std::realloc(mf->data, newcap));
        if (grown == nullptr)
            return false;
        mf->data = grown;
        mf->capacity = newcap;
    }
    if (count > 0)
        std::memcpy(mf->data + mf->position, buffer, count);
    mf->position += count;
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

char* mfgets(memfile_t* mf, char* string, std::size_t size) {
    if (size == 0)
        return nullptr;
    std::size_t read = memfile_read(mf, string, size);
    if (read == 0)
        return nullptr;
    std::size_t end = read < size ? read : size - 1;
    std::size_t unread = read - end;   // the byte the terminator replaces, if any
    string[end] = '\0';
    if (char* lf = std::strchr(string, '\n'); lf != nullptr) {
        std::size_t keep = static_cast<std::size_t>(lf - string) + 1;
        unread = read - keep;
        string[keep] = '\0';
    }
    if (unread > 0)
        mfseek(mf, -static_cast<std::int64_t>(unread), 1);
    return string;
}

int mfputs(memfile_t* mf, const char* string) {
    std::size_t length = std::strlen(string);
    return mfwrite(mf, reinterpret_cast<const unsigned char*>(string), length) == length;
}
