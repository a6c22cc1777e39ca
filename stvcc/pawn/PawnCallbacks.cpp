// Host side of the compiler core: sources through the hooks, assembler text in a
// memory file, the image in one process-wide byte buffer, log and messages as text.
#include "stvcc/pawn/sc.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "stvcc/io/RegularFile.h"

namespace stvcc::pawn {

std::mutex g_compileMutex;
std::vector<unsigned char> g_pawnBytecode;
std::uint64_t g_bytecodePos = 0;
std::ostringstream g_pawnLog;
std::ostringstream g_pawnErrors;
SourceRewriteFn g_sourceRewriteFn;
SourceObserverFn g_sourceObserverFn;
std::fpos_t g_srcPositions[4];
unsigned char g_srcPosAlloc[4] = {0, 0, 0, 0};

std::unique_lock<std::mutex> acquireCompilerLock() {
    return std::unique_lock<std::mutex>(g_compileMutex);
}

void resetCompilerState() {
    g_pawnBytecode.clear();
    g_bytecodePos = 0;
    g_pawnLog.str(std::string());
    g_pawnLog.clear();
    g_pawnErrors.str(std::string());
    g_pawnErrors.clear();
    pc_clearpossrc();
}

const std::vector<unsigned char>& getBytecode() {
    return g_pawnBytecode;
}

std::string getLog() {
    return g_pawnLog.str();
}

std::string getErrors() {
    return g_pawnErrors.str();
}

void setSourceRewrite(SourceRewriteFn fn) {
    g_sourceRewriteFn = std::move(fn);
}

void clearSourceRewrite() {
    g_sourceRewriteFn = nullptr;
}

void setSourceObserver(SourceObserverFn fn) {
    g_sourceObserverFn = std::move(fn);
}

void clearSourceObserver() {
    g_sourceObserverFn = nullptr;
}

}  // namespace stvcc::pawn

using namespace stvcc::pawn;

namespace {
constexpr int kFormatRoom = 4096;
}

extern "C" {

int pc_printf(const char* format, ...) {
    char buffer[kFormatRoom];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    g_pawnLog << buffer;
    return length;
}

int pc_error(int number, const char* message, const char* filename, int firstline, int lastline, va_list argptr) {
    static const char* const classes[] = {"error", "fatal error", "warning"};
    if (number != 0) {
        int cls = number / 100;
        g_pawnErrors << (filename != nullptr ? filename : "") << " (";
        if (firstline >= 0)
            g_pawnErrors << firstline << " -- ";
        g_pawnErrors << lastline << ") : " << (cls >= 0 && cls <= 2 ? classes[cls] : "error") << ' ' << number << ": ";
    }
    char buffer[kFormatRoom];
    std::vsnprintf(buffer, sizeof buffer, message, argptr);
    g_pawnErrors << buffer;
    return 0;
}

void* pc_opensrc(const char* filename) {
    std::string path = filename;
    if (g_sourceObserverFn)
        g_sourceObserverFn(path);
    if (g_sourceRewriteFn) {
        if (std::optional<std::string> rewritten = g_sourceRewriteFn(path)) {
            path = *rewritten;
            if (g_sourceObserverFn)
                g_sourceObserverFn(path);
        }
    }
    // Only a regular file is opened, without waiting: a FIFO named like an include would stall
    // the compile for ever; for the compiler it is a file it cannot read.
    stvcc::io::FileReadFailure failure = stvcc::io::FileReadFailure::None;
    const int fd = stvcc::io::openRegularFile(path, failure);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

void* pc_createsrc(const char* filename) {
    return std::fopen(filename, "wt");
}

void pc_closesrc(void* handle) {
    if (handle != nullptr)
        std::fclose(static_cast<FILE*>(handle));
}

char* pc_readsrc(void* handle, unsigned char* target, int maxchars) {
    return std::fgets(reinterpret_cast<char*>(target), maxchars, static_cast<FILE*>(handle));
}

int pc_writesrc(void* handle, const unsigned char* source) {
    return std::fputs(reinterpret_cast<const char*>(source), static_cast<FILE*>(handle)) >= 0;
}

void pc_clearpossrc(void) {
    std::memset(g_srcPositions, 0, sizeof g_srcPositions);
    std::memset(g_srcPosAlloc, 0, sizeof g_srcPosAlloc);
}

void* pc_getpossrc(void* handle, void* position) {
    if (position == nullptr) {
        for (int slot = 0; slot < 4; ++slot) {
            if (!g_srcPosAlloc[slot]) {
                g_srcPosAlloc[slot] = 1;
                position = &g_srcPositions[slot];
                break;
            }
        }
        if (position == nullptr)
            return nullptr;
    }
    std::fgetpos(static_cast<FILE*>(handle), static_cast<std::fpos_t*>(position));
    return position;
}

void pc_resetsrc(void* handle, void* position) {
    std::fsetpos(static_cast<FILE*>(handle), static_cast<std::fpos_t*>(position));
}

int pc_eofsrc(void* handle) {
    return std::feof(static_cast<FILE*>(handle));
}

void* pc_openasm(const char* filename) {
    return mfcreate(filename);
}

void pc_closeasm(void* handle, int deletefile) {
    auto* mf = static_cast<memfile_t*>(handle);
    if (mf == nullptr)
        return;
    if (!deletefile)
        mfdump(mf);
    mfclose(mf);
}

void pc_resetasm(void* handle) {
    mfseek(static_cast<memfile_t*>(handle), 0, 0);
}

int pc_writeasm(void* handle, const char* str) {
    // Text that found no room would be missing from the assembly, and so from the image.
    if (!mfputs(static_cast<memfile_t*>(handle), str)) error(103);
    return 1;
}

char* pc_readasm(void* handle, char* target, int maxchars) {
    return mfgets(static_cast<memfile_t*>(handle), target, maxchars > 0 ? static_cast<std::size_t>(maxchars) : 0);
}

void* pc_openbin(const char* /*filename*/) {
    g_pawnBytecode.clear();
    g_bytecodePos = 0;
    return &g_pawnBytecode;
}

void pc_closebin(void* /*handle*/, int /*deletefile*/) {}

void pc_resetbin(void* /*handle*/, std::int64_t offset) {
    g_bytecodePos = static_cast<std::uint64_t>(offset);
    if (g_pawnBytecode.size() < g_bytecodePos)
        g_pawnBytecode.resize(g_bytecodePos, 0);
}

void pc_sizebin(void* /*handle*/, std::int64_t size) {
    // Room for the whole image at once: growing by doubling would copy it and fault fresh pages
    // at each step, and hold up to twice the image at the end.
    if (size > 0)
        g_pawnBytecode.reserve(static_cast<std::size_t>(size));
}

int pc_fillbin(void* /*handle*/, unsigned char byte, std::uint64_t size) {
    const std::uint64_t end = g_bytecodePos + size;
    const std::uint64_t kept = std::min<std::uint64_t>(g_pawnBytecode.size(), end);
    if (g_bytecodePos < kept)
        std::memset(g_pawnBytecode.data() + g_bytecodePos, byte, kept - g_bytecodePos);
    if (g_pawnBytecode.size() < end)
        g_pawnBytecode.resize(end, byte);
    g_bytecodePos = end;
    return 1;
}

int pc_writebin(void* /*handle*/, const void* buffer, std::uint32_t size) {
    if (g_pawnBytecode.size() < g_bytecodePos)
        g_pawnBytecode.resize(g_bytecodePos, 0);
    // Bytes over the buffer's end are appended, not zeroed first and then copied over.
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    const std::uint64_t over = std::min<std::uint64_t>(g_pawnBytecode.size() - g_bytecodePos, size);
    if (over > 0)
        std::memcpy(g_pawnBytecode.data() + g_bytecodePos, bytes, over);
    g_pawnBytecode.insert(g_pawnBytecode.end(), bytes + over, bytes + size);
    g_bytecodePos += size;
    return 1;
}

std::int64_t pc_lengthbin(void* /*handle*/) {
    return static_cast<std::int64_t>(g_bytecodePos);
}

}  // extern "C"
