// Why a natives file must not reach the script compiler's loader: too deep or too large a document.
#pragma once

#include <string>

// Why a natives file must not be handed to the script compiler's loader: nested past the bounded
// JSON reader's limit, or a document that would take far more memory than its size. Empty for any
// other file, whose faults (unreadable, not JSON, a malformed entry) the loader reports itself.
// Checked before every load, so that a hostile file costs no more than a small multiple of its
// size.
std::string nativesFileBeyondBounds(const std::string& path);
