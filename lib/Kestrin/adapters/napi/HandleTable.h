// The table of numbered capability cores shared by the plug-in's JavaScript calls across threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "lib/Kestrin/core/KestrinCore.h"

namespace kestrin::adapters::napi {

// Numbered cores shared between JavaScript calls. Node may load the plug-in in several worker
// threads of one process, and all of them share this table, so every access is locked; a core
// handed out stays alive for its caller even if another thread destroys its handle meanwhile.
class HandleTable {
public:
    // Stores `core` under a fresh handle: 1 for the first, then one more each time; never reused.
    std::uint32_t add(std::shared_ptr<const KestrinCore> core);
    // The core under `handle`, or null when the handle is unknown or destroyed.
    std::shared_ptr<const KestrinCore> find(std::uint32_t handle) const;
    // Forgets `handle`; an unknown handle is ignored.
    void remove(std::uint32_t handle);
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::uint32_t, std::shared_ptr<const KestrinCore>> cores_;
    std::atomic<std::uint32_t> nextHandle_{1};
};

// The table every JavaScript call of this process uses.
HandleTable& processHandleTable();

}  // namespace kestrin::adapters::napi
