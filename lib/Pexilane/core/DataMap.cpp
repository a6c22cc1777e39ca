// Lookup, insertion, removal and checksum of the field values of a data map.
#include "lib/Pexilane/core/DataMap.h"

#include <cstring>

#include "lib/Pexilane/utils/Crc32.h"

namespace Pexilane {

// Keeps the entries in one linked list and finds them by walking it from the head, so a lookup
// takes time linear in the entry count. Reads, assignment and removal share findNode and act on
// the first match. The constructor and emplace append without looking for an equal key. The
// checksum folds the entries in list order, so insertion order affects it.
DataMap::DataMap(std::initializer_list<Entry> entries) {
    for (const Entry& entry : entries) {
        entries_.push_back(entry);
    }
}

DataMap::List::Node* DataMap::findNode(const char* key) const {
    if (key == nullptr) {
        return nullptr;
    }
    for (List::Node* node = entries_.head; node != nullptr; node = node->next) {
        // strcmp needs two real pointers, so an entry whose key has no text is passed over.
        if (node->value.key.raw() != nullptr && std::strcmp(node->value.key.raw(), key) == 0) {
            return node;
        }
    }
    return nullptr;
}

FieldValue* DataMap::operator[](const char* key) {
    List::Node* node = findNode(key);
    return node != nullptr ? &node->value.value : nullptr;
}

// Replaces the value of the first match in place, so the entry keeps its position in the packet
// order.
bool DataMap::insert_or_assign(const char* key, const FieldValue& value) {
    if (List::Node* node = findNode(key)) {
        node->value.value = value;
        return true;
    }
    return emplace(key, value);
}

bool DataMap::emplace(const char* key, const FieldValue& value) {
    return entries_.emplace_back(Entry{SafeString(key), value});
}

DataMap::Entry* DataMap::find(const char* key) {
    List::Node* node = findNode(key);
    return node != nullptr ? &node->value : nullptr;
}

const DataMap::Entry* DataMap::find(const char* key) const {
    List::Node* node = findNode(key);
    return node != nullptr ? &node->value : nullptr;
}

// Removes only the first match; a later entry with the same key then becomes the one lookups see.
void DataMap::erase(const char* key) {
    if (List::Node* node = findNode(key)) {
        entries_.erase(node);
    }
}

uint32_t DataMap::crc() const {
    uint32_t r = 0xFFFFFFFFu;
    for (const Entry& entry : entries_) {
        r = CRC32::crc(r, reinterpret_cast<const uint8_t*>(entry.key.raw()), entry.key.length());
        const uint32_t valueCrc = entry.value.crc();
        // Fed low byte first whatever the host order: 0x11223344 enters as 44 33 22 11.
        const uint8_t bytes[4] = {static_cast<uint8_t>(valueCrc), static_cast<uint8_t>(valueCrc >> 8),
                                  static_cast<uint8_t>(valueCrc >> 16), static_cast<uint8_t>(valueCrc >> 24)};
        r = CRC32::crc(r, bytes, 4);
    }
    return r;
}

} // namespace Pexilane
