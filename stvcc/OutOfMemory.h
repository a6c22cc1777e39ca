// OutOfMemory: running out of memory reported with what the program was doing at the time.
#pragma once

#include <new>
#include <utility>

namespace stvcc {

// Memory ran out while the program was doing `activity` ("lowering the program to its graph").
// Thrown in place of std::bad_alloc by the layer that knows what was being done, so that the one
// line the user reads says it; everything that catches std::bad_alloc catches it too. It holds a
// string literal: making and reading it allocates nothing.
class OutOfMemory : public std::bad_alloc {
public:
    explicit OutOfMemory(const char* activity) noexcept : m_activity(activity) {}

    const char* what() const noexcept override { return "out of memory"; }
    const char* activity() const noexcept { return m_activity; }

private:
    const char* m_activity;
};

// What the program was doing when `exhausted` was thrown, or `otherwise` when no layer said.
inline const char* activityOf(const std::bad_alloc& exhausted, const char* otherwise) noexcept {
    const auto* named = dynamic_cast<const OutOfMemory*>(&exhausted);
    return named != nullptr ? named->activity() : otherwise;
}

// Runs `work`; memory that runs out inside it, where no inner layer has said what it was doing, is
// reported as `activity`.
template <typename Work>
decltype(auto) whileDoing(const char* activity, Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (const OutOfMemory&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw OutOfMemory(activity);
    }
}

}  // namespace stvcc
