// What the fuzz targets over a manager's messages share: the input as a run
// of messages (a selector byte, a u16 body length, the body; the last body
// cut at the input's end), a manager's message with an exact-size body (so
// the sanitizer sees any read past it), and the round trip every received
// object must survive.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/buffer.h"
#include "foundation/rk_object.h"
#include "transport/hwl_container.h"
#include "transport/message.h"

// fn (selector, body, length) for each message of the input; false from fn
// ends the run.
template <typename Fn>
void ForEachMessage(const uint8_t* data, size_t size, Fn&& fn) {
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

// A message from the manager's service, carrying exactly the body; null
// when it cannot be allocated.
inline std::unique_ptr<CMessage> ManagerMessage(uint32_t id, uint16_t service, uint32_t version, const uint8_t* body,
                                                size_t length) {
  std::unique_ptr<CMessage> m(new CMessage(id, 0, 0, version));
  m->SetSource(service, 0);
  uint8_t* bytes = m->Allocate(static_cast<uint32_t>(length), true);
  if (!bytes) return nullptr;
  if (length) memcpy(bytes, body, length);
  return m;
}

// Written and read back as a list entry (the two leading ids read as a
// container reads them; the key a u32, or an i64): the same bytes, or the
// target aborts.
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
