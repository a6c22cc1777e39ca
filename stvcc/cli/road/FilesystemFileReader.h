// The reader of the files a program imports, relative to the input's directory.
#pragma once

#include <functional>
#include <string>

#include "stvcc/ports/IFileReader.h"

// Reads the files a program imports: relative names against the input's directory. Every path is
// told to `onRead` before it is opened, so a later clash check knows it.
class FilesystemFileReader : public stvcc::ports::IFileReader {
public:
    FilesystemFileReader(std::string baseDirectory, std::function<void(const std::string&)> onRead)
        : m_baseDirectory(std::move(baseDirectory)), m_onRead(std::move(onRead)) {}

    stvcc::Result<std::string, stvcc::ports::FileReadError> readFile(const std::string& path) override;

private:
    std::string m_baseDirectory;
    std::function<void(const std::string&)> m_onRead;
};
