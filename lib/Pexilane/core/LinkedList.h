// A doubly linked list whose insertions report allocation failure instead of throwing.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace tw {

// A doubly linked list whose insertions report allocation failure as false
// instead of throwing, leaving the list unchanged.
template <typename T>
class LinkedList {
public:
    // A null prev marks the first node and a null next the last one, which is how erase decides
    // whether head or tail has to be rewritten.
    struct Node {
        T value;
        Node* next = nullptr;
        Node* prev = nullptr;
    };

    // One template serves both iterator kinds: the const form pairs const Node* with const T, so a
    // const list hands out read-only values.
    template <typename NodePtr, typename Value>
    class Iterator {
    public:
        explicit Iterator(NodePtr node) : node_(node) {}
        Value& operator*() const { return node_->value; }
        Value* operator->() const { return &node_->value; }
        // Reads the current node's next link, so the iterator must not be at end() and its node
        // must still be alive.
        Iterator& operator++() {
            node_ = node_->next;
            return *this;
        }
        bool operator==(const Iterator& other) const { return node_ == other.node_; }
        bool operator!=(const Iterator& other) const { return node_ != other.node_; }
        NodePtr node() const { return node_; }

    private:
        NodePtr node_;
    };
    using iterator = Iterator<Node*, T>;
    using const_iterator = Iterator<const Node*, const T>;

    Node* head = nullptr;
    Node* tail = nullptr;
    size_t count = 0;

    LinkedList() = default;

    // A constructor cannot return false, so a failed push_back ends the loop and leaves a shorter
    // copy. Comparing the two counts reveals that, as copy assignment does.
    LinkedList(const LinkedList& other) {
        for (const T& value : other) {
            if (!push_back(value)) {
                break;
            }
        }
    }

    LinkedList(LinkedList&& other) noexcept
        : head(std::exchange(other.head, nullptr)), tail(std::exchange(other.tail, nullptr)),
          count(std::exchange(other.count, 0)) {}

    // Builds the whole copy first, so a failed allocation leaves this list as it was.
    LinkedList& operator=(const LinkedList& other) {
        if (this == &other) {
            return *this;
        }
        LinkedList copy(other);
        if (copy.count != other.count) {
            return *this;
        }
        swap(copy);
        return *this;
    }

    LinkedList& operator=(LinkedList&& other) noexcept {
        if (this != &other) {
            // Frees this list's own nodes before head is overwritten, as nothing else would reach
            // them. Without the self check, clear would destroy the very nodes being moved.
            clear();
            head = std::exchange(other.head, nullptr);
            tail = std::exchange(other.tail, nullptr);
            count = std::exchange(other.count, 0);
        }
        return *this;
    }

    ~LinkedList() { clear(); }

    // The node is built with the old tail as its prev. On an empty list head takes the node as
    // well, so head and tail then point to the same one.
    template <typename... Args>
    bool emplace_back(Args&&... args) {
        Node* node = new (std::nothrow) Node{T(std::forward<Args>(args)...), nullptr, tail};
        if (node == nullptr) {
            return false;
        }
        (tail != nullptr ? tail->next : head) = node;
        tail = node;
        ++count;
        return true;
    }

    bool push_back(const T& value) { return emplace_back(value); }

    // Unlinks and destroys one node; returns the node after it.
    Node* erase(Node* node) {
        if (node == nullptr || head == nullptr) {
            return nullptr;
        }
        // Saved first because node is gone after the delete. The node must belong to this list:
        // erasing the sole node sets both head and tail to null.
        Node* next = node->next;
        (node->prev != nullptr ? node->prev->next : head) = node->next;
        (node->next != nullptr ? node->next->prev : tail) = node->prev;
        delete node;
        --count;
        return next;
    }

    void clear() {
        while (head != nullptr) {
            // The link has to be read before its node is deleted.
            Node* next = head->next;
            delete head;
            head = next;
        }
        tail = nullptr;
        count = 0;
    }

    void swap(LinkedList& other) noexcept {
        std::swap(head, other.head);
        std::swap(tail, other.tail);
        std::swap(count, other.count);
    }

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    iterator begin() { return iterator(head); }
    iterator end() { return iterator(nullptr); }
    const_iterator begin() const { return const_iterator(head); }
    const_iterator end() const { return const_iterator(nullptr); }
};

} // namespace tw
