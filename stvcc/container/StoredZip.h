// The stored (uncompressed) ZIP archive writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stvcc::container {

struct ZipEntry {
    std::string name;  // stored byte for byte
    std::string data;

    bool operator==(const ZipEntry&) const = default;
};

// A ZIP archive holding every entry uncompressed, in the given order, dated 1980-01-01 00:00:00 so
// the bytes depend on the entries alone. Input the format cannot describe without ZIP64 (65,536 or
// more entries, a name of 65,536 bytes or more, an archive of 4 GiB or more) throws
// std::length_error rather than writing truncated fields.
std::vector<std::uint8_t> buildStoredZip(const std::vector<ZipEntry>& entries);

}  // namespace stvcc::container
