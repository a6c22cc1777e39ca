// The imports of a request's program text, read only from inside the folders the request names.
#pragma once

#include <string>
#include <vector>

#include "stvcc/io/RegularFile.h"
#include "stvcc/ports/IFileReader.h"

namespace stvcc::server {

// Serves the `import`s of a request's program text from the folders the request names, tried in
// order. Only regular files that lie inside one of the folders are read, symbolic links resolved:
// a request cannot reach other files through an absolute path or "..". Each file is opened from
// its folder's descriptor without following links, so a folder component swapped for a link after
// the check cannot lead the read outside. A relative name is never looked up in the working
// directory. Lives for one parse.
class IncludePathFileReader final : public ports::IFileReader {
public:
    explicit IncludePathFileReader(std::vector<std::string> includePaths,
                                   io::LinkFreeOpen by = io::LinkFreeOpen::Kernel);

    Result<std::string, ports::FileReadError> readFile(const std::string& name) override;

private:
    std::vector<std::string> m_includePaths;
    io::LinkFreeOpen m_by;
};

}  // namespace stvcc::server
