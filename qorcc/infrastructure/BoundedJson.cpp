// Reads one outside JSON document within nesting and memory limits, and frees a value without memory.
#include "qorcc/infrastructure/BoundedJson.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

namespace qorcc::infrastructure {

namespace {

using nlohmann::json;

// What the JSON library allocates for each part of a document (64-bit, with the allocator's own
// overhead): a value in an array takes its slot with room to grow, an object member a tree node
// with its key, a string and a container their own block, text beyond the short-string buffer
// its own.
constexpr std::size_t kArraySlotBytes = 32;
constexpr std::size_t kMemberBytes = 96;
constexpr std::size_t kStringBytes = 48;
constexpr std::size_t kArrayBytes = 32;
constexpr std::size_t kObjectBytes = 64;
constexpr std::size_t kShortString = 15;

std::size_t textBytes(std::size_t length) { return length > kShortString ? length + 17 : 0; }

// Builds the document from the parser's events; gives up at the first level past the limit or the
// first byte past the allowance, and the parser stops there.
class BoundedBuilder {
public:
    BoundedBuilder(const JsonReadLimits& limits, JsonMemoryBudget& budget) : limits_(limits), budget_(budget) {
        open_.reserve(limits.maxDepth);
    }

    bool null() { return put(nullptr, 0) != nullptr; }
    bool boolean(bool value) { return put(value, 0) != nullptr; }
    bool number_integer(json::number_integer_t value) { return put(value, 0) != nullptr; }
    bool number_unsigned(json::number_unsigned_t value) { return put(value, 0) != nullptr; }
    bool number_float(json::number_float_t value, const json::string_t&) { return put(value, 0) != nullptr; }
    bool string(json::string_t& value) {
        const std::size_t cost = kStringBytes + textBytes(value.size());
        return put(std::move(value), cost) != nullptr;
    }
    bool binary(json::binary_t&) { return put(nullptr, 0) != nullptr; }

    bool start_object(std::size_t) { return open(json::object(), kObjectBytes); }
    bool start_array(std::size_t) { return open(json::array(), kArrayBytes); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(json::string_t& name) {
        if (skipping_ > 0) return true;
        // A member of the root its reader never looks at: checked as JSON, kept as null.
        const auto& kept = limits_.readRootMembers;
        skipNext_ = open_.size() == 1 && !kept.empty() && std::find(kept.begin(), kept.end(), name) == kept.end();
        key_ = std::move(name);
        return charge(kMemberBytes + textBytes(key_.size()));
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        problem_ = error.what();
        return false;
    }

    // Memory ran out while reading: what was built goes without asking for more.
    void giveUp() noexcept {
        open_.clear();
        releaseJson(root_);
    }

    JsonDocument finish(bool parsed) {
        JsonDocument document;
        if (parsed) {
            document.value = std::move(root_);
        } else {
            document.problem = std::move(problem_);
        }
        return document;
    }

    // Gives up the document: its memory is returned now, not when the caller is done.
    bool refuse(std::string why) {
        problem_ = std::move(why);
        open_.clear();
        releaseJson(root_);
        return false;
    }

private:
    bool charge(std::size_t bytes) {
        budget_.spent += bytes;
        return budget_.spent <= budget_.allowance ||
               refuse("needs more than " + std::to_string(budget_.allowance >> 20) + " MiB of memory to read");
    }

    // Puts a value where the next one goes: the root, the end of the open array or the member
    // named last. Returns where it was put, or none when the document was given up.
    json* put(json&& value, std::size_t cost) {
        if (skipping_ > 0) return &root_;
        if (skipNext_) {
            skipNext_ = false;
            value = nullptr;
            cost = 0;
        }
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& parent = *open_.back();
        if (!charge(cost + (parent.is_array() ? kArraySlotBytes : 0))) return nullptr;
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        // A repeated name keeps its place and takes the later value, as the library's own reading does.
        auto& members = parent.get_ref<json::object_t&>();
        return &members.insert_or_assign(std::move(key_), std::move(value)).first->second;
    }

    bool open(json&& container, std::size_t cost) {
        if (open_.size() + skipping_ >= limits_.maxDepth) {
            return refuse("nested deeper than " + std::to_string(limits_.maxDepth) + " levels");
        }
        if (skipping_ > 0 || skipNext_) {
            if (skipping_ == 0 && put(nullptr, 0) == nullptr) return false;
            ++skipping_;
            return true;
        }
        json* placed = put(std::move(container), cost);
        if (placed == nullptr) return false;
        open_.push_back(placed);
        return true;
    }

    bool close() {
        if (skipping_ > 0) {
            --skipping_;
            return true;
        }
        open_.pop_back();
        return true;
    }

    JsonReadLimits limits_;
    JsonMemoryBudget& budget_;
    json root_;
    std::vector<json*> open_;  // the containers being filled, innermost last
    std::size_t skipping_ = 0;  // levels open inside a root member that is not kept
    bool skipNext_ = false;     // the member named last is not kept
    json::string_t key_;
    std::string problem_;
};

// The library's parser takes a NUL byte where a token may start for the end of the text, so a
// document followed by one and anything at all would read as the document alone. No NUL byte
// belongs in JSON text; one left after a successful reading is refused in the library's words for
// any other control character there.
std::string nulByteProblem(std::string_view text, std::size_t at) {
    const std::string_view before = text.substr(0, at);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t column = at + 1 - (lineStart == std::string_view::npos ? 0 : lineStart + 1);
    return "[json.exception.parse_error.101] parse error at line " + std::to_string(line) + ", column " +
           std::to_string(column) + ": syntax error while parsing value - invalid literal; last read: '<U+0000>'; "
           "expected end of input";
}

}  // namespace

std::size_t jsonMemoryAllowance(std::size_t bytes, const JsonReadLimits& limits) {
    return std::max(limits.minimumMemory, static_cast<std::size_t>(limits.memoryPerTextByte * static_cast<double>(bytes)));
}

JsonDocument readBoundedJson(std::string_view text, const JsonReadLimits& limits) {
    JsonMemoryBudget own{jsonMemoryAllowance(text.size(), limits), 0};
    BoundedBuilder builder(limits, limits.budget != nullptr ? *limits.budget : own);
    bool parsed = false;
    try {
        parsed = json::sax_parse(text, &builder, json::input_format_t::json, /*strict=*/true, limits.allowComments);
    } catch (const std::bad_alloc&) {
        builder.giveUp();
        throw;
    }
    if (parsed) {
        if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
            parsed = builder.refuse(nulByteProblem(text, nul));
        }
    }
    return builder.finish(parsed);
}

void releaseJson(nlohmann::json& value) noexcept {
    using Json = nlohmann::json;
    // The innermost containers are emptied first, from their last element: each element then goes
    // when it is a scalar or an empty container, whose destruction needs nothing.
    constexpr std::size_t MAX_PATH = 512;
    std::array<Json*, MAX_PATH> path{};
    std::size_t depth = 0;
    path[0] = &value;
    const auto nested = [](const Json& element) { return element.is_structured() && !element.empty(); };
    for (;;) {
        Json& node = *path[depth];
        Json* next = nullptr;
        if (node.is_array()) {
            auto& elements = node.get_ref<Json::array_t&>();
            while (!elements.empty() && !nested(elements.back())) elements.pop_back();
            if (!elements.empty()) next = &elements.back();
        } else if (node.is_object()) {
            auto& members = node.get_ref<Json::object_t&>();
            while (!members.empty() && !nested(std::prev(members.end())->second)) members.erase(std::prev(members.end()));
            if (!members.empty()) next = &std::prev(members.end())->second;
        }
        if (next != nullptr && depth + 1 < MAX_PATH) {
            path[++depth] = next;
        } else if (next != nullptr || depth == 0) {
            return;
        } else {
            --depth;
        }
    }
}

}  // namespace qorcc::infrastructure
