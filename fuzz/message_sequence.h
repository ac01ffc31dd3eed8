// What the comm fuzz targets share: their input is a run of entries, each a
// selector byte, a u16 body length (little-endian, cut to what is left) and
// the body. ForEachEntry hands the entries over in order; a target reads the
// selector as a message to deliver or as an action (a reset, an option
// switch, a subscription) between messages. NewFuzzMessage builds a message
// as the manager sends it, with an exact-size copy of the body so that the
// sanitizer sees any read past it.
//
// RoundTrip is the check every received object must pass: written and read
// back as a list entry, the same bytes, or the target aborts. ReadBack gives
// the object read back (u32 system-setup id, u32 key, body), for targets
// that compare more than the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/buffer.h"
#include "foundation/rk_object.h"
#include "transport/hwl_container.h"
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

// The two leading ids are read as a container reads them (the key a u32 or
// an i64).
template <typename T, typename Key = uint32_t>
void RoundTrip(T& object) {
  CRKBuffer b(0);
  WriteObject(b, object);
  b.Rewind();
  uint32_t system_setup_id = 0;
  Key id = 0;
  b.ReadUInt32(system_setup_id);
  ReadContainerKey(b, id);
  T back(system_setup_id, id);
  back.SerializeBinary(b, true);
  if (b.HasFailed() || b.GetRemaining() != 0) abort();
  CRKBuffer again(0);
  WriteObject(again, back);
  if (again.GetLength() != b.GetLength() || memcmp(again.GetData(), b.GetData(), b.GetLength()) != 0) abort();
}

template <typename T>
std::unique_ptr<T> ReadBack(T& object, uint32_t version = 0) {
  CRKBuffer b(0);
  if (version) b.SetVersion(version);
  WriteObject(b, object);
  b.Rewind();
  uint32_t system_setup_id = 0, key = 0;
  b.ReadUInt32(system_setup_id).ReadUInt32(key);
  std::unique_ptr<T> back(new T(system_setup_id, key));
  back->SerializeBinary(b, true);
  if (b.HasFailed() || b.GetRemaining() != 0) abort();
  return back;
}
