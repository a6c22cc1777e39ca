// The locked table of numbered cores that every JavaScript call of the process shares.
#include "lib/Kestrin/adapters/napi/HandleTable.h"

#include <utility>

namespace kestrin::adapters::napi {

std::uint32_t HandleTable::add(std::shared_ptr<const KestrinCore> core) {
    const std::uint32_t handle = nextHandle_.fetch_add(1);
    const std::lock_guard<std::mutex> lock(mutex_);
    // Only after 2^32 creations can a handle come round again; the newer core wins.
    cores_.insert_or_assign(handle, std::move(core));
    return handle;
}

std::shared_ptr<const KestrinCore> HandleTable::find(std::uint32_t handle) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = cores_.find(handle);
    return found == cores_.end() ? nullptr : found->second;
}

void HandleTable::remove(std::uint32_t handle) {
    std::shared_ptr<const KestrinCore> released;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = cores_.find(handle);
        if (found == cores_.end()) {
            return;
        }
        released = std::move(found->second);
        cores_.erase(found);
    }
    // The core is freed here, outside the lock, unless a concurrent query still holds it.
}

std::size_t HandleTable::size() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return cores_.size();
}

HandleTable& processHandleTable() {
    // Never destroyed: worker threads may still be calling in while the process exits, and the
    // operating system reclaims the cores anyway.
    static HandleTable* const table = new HandleTable;
    return *table;
}

}  // namespace kestrin::adapters::napi
