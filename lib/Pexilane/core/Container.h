// An owning array with explicit capacity and size, the library's buffer for every block and list.
#pragma once

#include <cstddef>
#include <utility>

namespace tw {

// An owning array with explicit capacity and size. The byte form is the
// library's buffer for every block, packet and varint.
template <typename T>
struct container {
    T* data = nullptr;
    size_t capacity = 0;
    size_t size = 0;

    container() = default;

    // n default elements (empty maps, empty texts, zero numbers).
    explicit container(size_t n) : data(n == 0 ? nullptr : new T[n]()), capacity(n), size(n) {}

    container(const container& other) : container(other.size) {
        for (size_t i = 0; i < other.size; ++i) {
            data[i] = other.data[i];
        }
    }

    container(container&& other) noexcept : data(other.data), capacity(other.capacity), size(other.size) {
        other.data = nullptr;
        other.capacity = other.size = 0;
    }

    container& operator=(container&& other) noexcept {
        if (this != &other) {
            delete[] data;
            data = std::exchange(other.data, nullptr);
            capacity = std::exchange(other.capacity, 0);
            size = std::exchange(other.size, 0);
        }
        return *this;
    }

    container& operator=(const container& other) {
        if (this != &other) {
            container copy(other);
            *this = std::move(copy);
        }
        return *this;
    }

    ~container() { delete[] data; }

    // Growing allocates exactly n elements. With reserveOnly the size is kept,
    // so an encoder can reserve its computed length once and then append.
    bool resize(size_t n, bool reserveOnly = false) {
        if (n == 0) {
            delete[] data;
            data = nullptr;
            capacity = size = 0;
            return true;
        }
        if (n > capacity) {
            T* grown = new T[n];
            for (size_t i = 0; i < size; ++i) {
                grown[i] = std::move(data[i]);
            }
            delete[] data;
            data = grown;
            capacity = n;
            if (!reserveOnly) {
                for (size_t i = size; i < n; ++i) {
                    grown[i] = T();
                }
                size = n;
            }
            return true;
        }
        if (reserveOnly) {
            return true;
        }
        for (size_t i = n; i < size; ++i) {
            data[i] = T();  // drop what the shrunk part held
        }
        for (size_t i = size; i < n; ++i) {
            data[i] = T();
        }
        size = n;
        return true;
    }

    T* begin() { return data; }
    T* end() { return data + size; }
    const T* begin() const { return data; }
    const T* end() const { return data + size; }
};

} // namespace tw
