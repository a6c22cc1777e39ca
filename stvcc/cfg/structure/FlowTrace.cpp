// Writing one trace line of the flow analyses.
#include "stvcc/cfg/structure/FlowTrace.h"

#include <ostream>

namespace stvcc::cfg {

void FlowTrace::write(const char* tag, const std::string& text) const {
    if (out) *out << tag << text << '\n';
}

}  // namespace stvcc::cfg
