// The error answer.
#include "stvcc/server/AnswerWriter.h"

namespace stvcc::server {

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

}  // namespace stvcc::server
