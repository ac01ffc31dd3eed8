// What the comm fuzz targets share: their input is a run of entries, each a
// selector byte, a u16 body length (little-endian, cut to what is left) and
// the body. ForEachEntry hands the entries over in order; a target reads the
// selector as a message to deliver or as an action (a reset, an option
// switch, a subscription) between messages. NewFuzzMessage builds a message
// as the manager sends it, with an exact-size copy of the body so that the
// sanitizer sees any read past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "transport/message.h"

struct CFuzzEntry {
  uint8_t selector;
  const uint8_t* body;
  size_t length;
};

template <typename Handle>
void ForEachEntry(const uint8_t* data, size_t size, Handle&& handle) {
  size_t at = 0;
  while (size - at >= 3) {
    CFuzzEntry entry;
    entry.selector = data[at];
    entry.length = data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8);
    at += 3;
    if (entry.length > size - at) entry.length = size - at;
    entry.body = data + at;
    at += entry.length;
    handle(entry);
  }
}

// Null when the body cannot be allocated.
inline CMessage* NewFuzzMessage(uint32_t id, uint16_t service, uint32_t version, uint32_t event_data_id,
                                const CFuzzEntry& entry, uint32_t source_address = 0) {
  std::unique_ptr<CMessage> m(new CMessage(id, 0, 0, version));
  m->SetSource(service, source_address);
  m->SetContainerId(event_data_id);
  uint8_t* body = m->Allocate(static_cast<uint32_t>(entry.length), true);
  if (!body) return nullptr;
  if (entry.length) memcpy(body, entry.body, entry.length);
  return m.release();
}
