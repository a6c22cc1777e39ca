// ITwcParser: the port that parses program text into a program.
#pragma once

#include <string>
#include <vector>

#include "stvcc/Diagnostic.h"
#include "stvcc/Result.h"
#include "stvcc/ast/Program.h"
#include "stvcc/ports/IFileReader.h"
#include "stvcc/schema/Schema.h"

namespace stvcc::ports {

// Program text to program. The reader may be null (imports then get empty code); schema and
// reader are borrowed for the call only.
class ITwcParser {
public:
    virtual ~ITwcParser() = default;
    virtual Result<ast::Program, std::vector<Diagnostic>> parse(const std::string& source,
                                                                const schema::Schema& schema,
                                                                IFileReader* fileReader,
                                                                const std::string& fileName) = 0;
};

}  // namespace stvcc::ports
