// A small keyed object type for the container tests: a record of id,
// system-setup id, a value and a 16-byte text, with the binary form the
// containers expect (written: system-setup id, key, body; read: body), a
// count of live objects so tests see what was deleted, and its editable copy.
// Test thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/buffer.h"
#include "foundation/rk_object.h"
#include "transport/hwl_container.h"
#include "transport/modify_container.h"

template <typename K>
struct ItemRecord {
  K id;
  uint32_t system_setup_id;
  uint32_t value;
  char text[16];
};

inline int& LiveItems() {
  static int live = 0;
  return live;
}

template <typename K>
class BasicItem : public CRKObject {
 public:
  // The body: u32 value, 16 text bytes.
  static constexpr uint32_t kBodySize = 20;
  static constexpr uint32_t kEntrySize = 4 + sizeof(K) + kBodySize;

  BasicItem(uint32_t system_setup_id, K id) : CRKObject("item") {
    memset(&record, 0, sizeof(record));
    record.id = id;
    record.system_setup_id = system_setup_id;
    ++LiveItems();
  }
  BasicItem(const BasicItem&) = delete;
  BasicItem& operator=(const BasicItem&) = delete;
  ~BasicItem() override { --LiveItems(); }

  K GetId() const { return record.id; }

  void SerializeBinary(CRKBuffer& buffer, bool read) override {
    if (!read) {
      buffer.WriteUInt32(record.system_setup_id);
      WriteContainerKey(buffer, record.id);
      buffer.WriteUInt32(record.value).WriteBytes(record.text, sizeof(record.text));
      return;
    }
    uint32_t value = 0;
    char text[16];
    buffer.ReadUInt32(value).ReadBytes(text, sizeof(text));
    if (buffer.HasFailed()) return;
    record.value = value;
    memcpy(record.text, text, sizeof(text));
    record.text[15] = 0;
  }

  ItemRecord<K> record;
};

template <typename K>
class BasicModifyItem : public BasicItem<K> {
 public:
  BasicModifyItem() : BasicItem<K>(kNoId, static_cast<K>(kNoId)) {}
  explicit BasicModifyItem(const BasicItem<K>& source) : BasicModifyItem() { this->record = source.record; }
  const void* GetModifyHandle() const { return &this->record; }
};

using TestItem = BasicItem<uint32_t>;
using TestModifyItem = BasicModifyItem<uint32_t>;

// One notification as an observer saw it: the ids of its list, and whether
// each object was still findable and walkable in its container then.
struct Seen {
  uint32_t kind;
  uint32_t request_id;
  std::vector<uint32_t> ids;
  std::vector<uint32_t> values;
};

template <typename K>
class ItemObserver {
 public:
  virtual ~ItemObserver() = default;
  virtual void OnItems(uint32_t kind, uint32_t request_id, CObjectVector<BasicItem<K>>& list) {
    Seen s{kind, request_id, {}, {}};
    for (BasicItem<K>* item : list) {
      s.ids.push_back(static_cast<uint32_t>(item->GetId()));
      s.values.push_back(item->record.value);
    }
    seen.push_back(s);
    if (hook) hook(kind, list);
  }

  std::vector<Seen> seen;
  std::function<void(uint32_t, CObjectVector<BasicItem<K>>&)> hook;
};

template <typename K>
using BasicItemContainer = CNotifyingContainer<CModifyContainer<K, BasicItem<K>, BasicModifyItem<K>>, ItemObserver<K>,
                                               &ItemObserver<K>::OnItems>;
using ItemContainer = BasicItemContainer<uint32_t>;

// A list entry as the manager writes it.
struct Entry {
  uint32_t system_setup_id;
  int64_t id;
  uint32_t value;
  std::string text;
};

template <typename K>
std::vector<uint8_t> ListBody(const std::vector<Entry>& entries) {
  CRKBuffer b(0);
  b.WriteUInt32(static_cast<uint32_t>(entries.size()));
  for (const Entry& e : entries) {
    b.WriteUInt32(e.system_setup_id);
    WriteContainerKey(b, static_cast<K>(e.id));
    char text[16] = {};
    memcpy(text, e.text.data(), std::min<size_t>(e.text.size(), 16));
    b.WriteUInt32(e.value).WriteBytes(text, 16);
  }
  return std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetLength());
}
