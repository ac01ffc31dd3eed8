/*
 * Looks up the UTC offset for a moment and moves a time zone through a CRKBuffer. GetCorrection
 * remembers the half-open interval of its last answer, so whatever changes the entries must also
 * call ClearCache. SerializeBinary reads into locals first and replaces the zone only once the
 * body is known to be complete.
 */
#include "managers/appliance/timezone.h"

#include <cstring>
#include <utility>
#include <vector>

#include "foundation/buffer.h"
#include "foundation/text_field.h"

static_assert(sizeof(qbx_timezone_t) == 64, "time-zone record");

namespace {
constexpr int64_t kMicroseconds = 1000000;
}

CAMTimezone::CAMTimezone() : QBX::CTimezone(nullptr), CRKObject("timezone") {}

int64_t CAMTimezone::GetCorrection(int64_t t) {
  if (entries_.empty()) return 0;
  if (from_ <= t && t < to_) return correction_;
  correction_ = 0;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    auto next = std::next(it);
    from_ = static_cast<int64_t>(it->first) * kMicroseconds;
    correction_ = static_cast<int64_t>(it->second) * kMicroseconds;
    to_ = next == entries_.end() ? INT64_MAX : static_cast<int64_t>(next->first) * kMicroseconds;
    // With starts at 100 s and 200 s, t = 150000000 stops at the first entry, whose end is
    // 200000000. A time before 100 s stops there too.
    if (to_ > t) break;
  }
  return correction_;
}

void CAMTimezone::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (!read) {
    buffer.WriteBytes(&m_record, sizeof(m_record));
    buffer.WriteUInt32(static_cast<uint32_t>(entries_.size()));
    for (const auto& entry : entries_) buffer.WriteInt32(entry.first).WriteInt32(entry.second);
    return;
  }
  qbx_timezone_t record;
  uint32_t count = 0;
  buffer.ReadBytes(&record, sizeof(record));
  buffer.ReadUInt32(count);
  if (buffer.HasFailed()) return;
  // The 64-bit product cannot wrap, and checking it before the vector is sized bounds the
  // allocation by the bytes present.
  if (static_cast<uint64_t>(count) * kEntrySize > buffer.GetRemaining()) {
    buffer.MarkFailed();
    return;
  }
  std::vector<std::pair<int32_t, int32_t>> pairs(count);
  for (auto& pair : pairs) buffer.ReadInt32(pair.first).ReadInt32(pair.second);
  memcpy(&m_record, &record, sizeof(m_record));
  TerminateTextField(m_record.name);
  entries_.clear();
  for (const auto& pair : pairs) entries_[pair.first] = pair.second;
  ClearCache();
}
