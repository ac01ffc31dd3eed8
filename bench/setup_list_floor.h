// The floor of the setup-list benchmarks: the bare buffer reads of a list of
// setup entries (u32 system-setup id, u32 key, the record, u32 database id,
// i64 begin, i64 end, the user data's text values as counted strings, its
// binary count), with nothing kept, so that a receive benchmark's ratio
// shows what the container and its objects add.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "transport/message.h"

template <typename Record>
void ReadSetupListBare(CMessage& m) {
  Record record;
  std::string key, value;
  m.Rewind();
  uint32_t count = 0, u = 0, n = 0;
  int64_t t = 0;
  m.ReadUInt32(count);
  for (uint32_t i = 0; i < count; ++i) {
    m.ReadUInt32(u).ReadUInt32(u).ReadBytes(&record, sizeof(record));
    m.ReadUInt32(u).ReadInt64(t).ReadInt64(t).ReadUInt32(n);
    for (uint32_t k = 0; k < n; ++k) m.ReadString(key).ReadString(value);
    m.ReadUInt32(n);
    benchmark::DoNotOptimize(&record);
    benchmark::DoNotOptimize(value.data());
  }
  benchmark::DoNotOptimize(u);
}
