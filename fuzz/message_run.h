// The input of the fuzz targets that feed a comm a run of messages: records
// of a selector byte, a u16 little-endian body length and the body (cut
// short at the end of the input), handled in order, so that later messages
// meet what earlier ones left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "transport/message.h"

struct FuzzRecord {
  uint8_t selector;
  const uint8_t* body;
  size_t length;
};

// fn (record) for every record of the input, in order.
template <typename Fn>
void ForEachFuzzRecord(const uint8_t* data, size_t size, Fn&& fn) {
  size_t at = 0;
  while (size - at >= 3) {
    FuzzRecord r{data[at], data + at + 3, data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8)};
    at += 3;
    if (r.length > size - at) r.length = size - at;
    at += r.length;
    fn(r);
  }
}

// A message from the manager service with exactly the record's body, so
// that the sanitizer sees any read past it; null when it cannot be held.
inline std::unique_ptr<CMessage> ExactMessage(uint32_t id, uint32_t version, uint16_t service, const FuzzRecord& r) {
  std::unique_ptr<CMessage> m(new CMessage(id, 0, 0, version));
  m->SetSource(service, 0);
  uint8_t* body = m->Allocate(static_cast<uint32_t>(r.length), true);
  if (!body) return nullptr;
  if (r.length) memcpy(body, r.body, r.length);
  return m;
}
