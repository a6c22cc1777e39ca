// FileName: the shared text of the file a span points into.
#pragma once

#include "stvcc/SharedText.h"

namespace stvcc {

// The file name a span points into. Every span of one file shares one copy of the text, so a
// program's thousands of spans cost no copy of the path each.
using FileName = SharedText;

}  // namespace stvcc
