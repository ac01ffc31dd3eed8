// What the message-run fuzz targets share. Their input is a run of
// messages, each a selector byte, a u16 body length (little-endian) and the
// body; a length past the end of the input takes what is left.
// ForEachFuzzMessage hands each message to fn (selector, body, length) in
// order and stops when fn returns false. FuzzMessage builds the received
// message of a manager with exactly those body bytes (none when they cannot
// be held), so that the sanitizer sees any read past them. ReadBack writes
// an object as a list entry (u32 system-setup id, u32 key, body) and reads
// it into a new object, which it returns; a read that fails or leaves bytes
// aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <memory>

#include "foundation/buffer.h"
#include "foundation/rk_object.h"
#include "transport/message.h"

template <typename Fn>
void ForEachFuzzMessage(const uint8_t* data, size_t size, Fn&& fn) {
  size_t at = 0;
  while (size - at >= 3) {
    uint8_t selector = data[at];
    size_t length = data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8);
    at += 3;
    if (length > size - at) length = size - at;
    const uint8_t* body = data + at;
    at += length;
    if (!fn(selector, body, length)) return;
  }
}

inline std::unique_ptr<CMessage> FuzzMessage(uint32_t id, uint16_t service, uint32_t version, uint32_t event_data_id,
                                             const uint8_t* body, size_t length) {
  std::unique_ptr<CMessage> m(new CMessage(id, 0, 0, version));
  m->SetSource(service, 0);
  m->SetContainerId(event_data_id);
  uint8_t* bytes = m->Allocate(static_cast<uint32_t>(length), true);
  if (!bytes) return nullptr;
  if (length) memcpy(bytes, body, length);
  return m;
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
