// Requests to compile program text in memory against a loaded schema.
#include "stvcc/cli/road/CompileRequest.h"

namespace stvcc {

CompileRequest programTextRequest(std::string text, const schema::Schema& schema, std::string fileName) {
    CompileRequest request;
    request.input = ProgramTextInput{std::move(text), std::move(fileName), nullptr};
    request.schema = &schema;
    return request;
}

}  // namespace stvcc
