// IValidator: the root of every checker that only reports.
#pragma once

namespace stvcc::ports::validators {

// Root of every checker that only reports.
class IValidator {
public:
    virtual ~IValidator() = default;
    // The unqualified name of the implementing class.
    virtual const char* name() const = 0;
};

}  // namespace stvcc::ports::validators
