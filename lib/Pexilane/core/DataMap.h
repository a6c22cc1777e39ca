// Field values by name in insertion order, the content of one data packet.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "lib/Pexilane/core/FieldValue.h"
#include "lib/Pexilane/core/LinkedList.h"
#include "lib/Pexilane/utils/SafeString.h"

namespace Pexilane {

// Field values by name in insertion order, which is the order a packet is written in.
// Keys need not be unique; lookups see the first match.
class DataMap {
public:
    struct Entry {
        SafeString key;
        FieldValue value;
    };
    using List = tw::LinkedList<Entry>;

    DataMap() = default;
    DataMap(std::initializer_list<Entry> entries);

    FieldValue* operator[](const char* key);
    bool insert_or_assign(const char* key, const FieldValue& value);
    bool emplace(const char* key, const FieldValue& value);
    Entry* find(const char* key);
    const Entry* find(const char* key) const;
    List::iterator begin() { return entries_.begin(); }
    List::iterator end() { return entries_.end(); }
    List::const_iterator begin() const { return entries_.begin(); }
    List::const_iterator end() const { return entries_.end(); }
    List& data() { return entries_; }
    const List& data() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    void erase(const char* key);
    void clear() { entries_.clear(); }
    uint32_t crc() const;

private:
    List::Node* findNode(const char* key) const;

    List entries_;
};

} // namespace Pexilane
