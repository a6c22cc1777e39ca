// ITransformer: the root of every pass that returns a rewritten copy of its input.
#pragma once

namespace stvcc::ports::transformers {

// Root of every pass that returns a rewritten copy of its input.
class ITransformer {
public:
    virtual ~ITransformer() = default;
    // The unqualified name of the implementing class.
    virtual const char* name() const = 0;
};

}  // namespace stvcc::ports::transformers
