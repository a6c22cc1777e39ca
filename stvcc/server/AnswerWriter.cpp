// The error answers.
#include "stvcc/server/AnswerWriter.h"

#include <cstdio>
#include <ostream>

namespace stvcc::server {

// Builds error answers, down to the case where no memory is left to build one. The normal answer
// goes through JsonWriter; if the out-of-memory answer fails to allocate as well, UnwrittenAnswer
// carries its id and activity to the caller, and writeOutOfMemoryAnswer can then format the same
// text without building a string.
std::string errorAnswer(int id, int code, std::string_view message) {
    json::JsonWriter out;
    out.beginObject();
    out.key("error");
    out.beginObject();
    out.key("code");
    out.integer(code);
    out.key("message");
    out.string(message);
    out.endObject();
    out.key("id");
    out.integer(id);
    out.key("jsonrpc");
    out.string("2.0");
    out.endObject();
    return out.take();
}

std::string outOfMemoryAnswer(int id, const char* activity) {
    try {
        return errorAnswer(id, INTERNAL_ERROR, std::string("out of memory while ") + activity);
    } catch (const std::bad_alloc&) {
        throw UnwrittenAnswer(id, activity);
    }
}

void writeOutOfMemoryAnswer(std::ostream& out, int id, const char* activity) noexcept {
    // The activity needs no escaping: the program's own texts hold no quote, backslash or control.
    char line[256];
    // The activity is cut at 160 characters, which keeps the line within 252 characters even with
    // the longest 32-bit id.
    const int length = std::snprintf(line, sizeof line,
                                     "{\"error\":{\"code\":%d,\"message\":\"out of memory while %.160s\"},\"id\":%d,"
                                     "\"jsonrpc\":\"2.0\"}\n",
                                     INTERNAL_ERROR, activity, id);
    // A line that failed to format or did not fit is dropped whole rather than sent in part.
    if (length > 0 && static_cast<std::size_t>(length) < sizeof line) {
        out.write(line, length);
        out.flush();
    }
}

}  // namespace stvcc::server
