// Program text or a Base64 container read into a checked program, against the held schema.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "stvcc/container/ScriptKey.h"
#include "stvcc/server/SchemaStore.h"
#include "stvcc/server/ServiceRecords.h"

namespace stvcc::server {

// Runs the compile road in check mode over a request's source. Program text has its `import`s
// read from the request's include folders (none: the parser gets no reader); a container is
// decoded strictly, its key resolved anew from the options, and checked to the AST passes.
class SourcePipeline {
public:
    SourcePipeline(SchemaStore& schemas, const ScriptKeyOptions& keyOptions)
        : m_schemas(schemas), m_keyOptions(keyOptions) {}

    PipelineResult runText(std::string_view source, PipelineStage stage, const std::vector<std::string>& includePaths);
    PipelineResult runContainer(std::string_view source);
    // The pipeline of a parse method: text to the AST passes with its include folders, or the
    // container (which reads no folder).
    PipelineResult runSource(std::string_view source, SourceFormat format,
                             const std::vector<std::string>& includePaths);

private:
    SchemaStore& m_schemas;
    const ScriptKeyOptions& m_keyOptions;
};

}  // namespace stvcc::server
