/*
 * Turns the two hit-group messages into CHitGroup objects, each owning a list of heap-allocated
 * hits. Both handlers go through ReadGroups, which takes each group's leading word and lets
 * SerializeBinary read the rest. A full list then goes to Replace, while a single group goes to
 * HandOn and is deleted afterwards. The lists hold plain pointers, so a handler that gives up has
 * to call DeleteAll itself.
 */
#include "managers/decoder/hit_group.h"

#include <utility>

#include "foundation/buffer.h"
#include "managers/decoder/decoder_protocol.h"
#include "transport/hwl_container.h"
#include "transport/message.h"
#include "transport/message_handlers.h"

namespace {

void DeleteHits(CObjectVector<CHit>& hits) { hits.DeleteAll(); }

void CopyHits(const CObjectVector<CHit>& from, CObjectVector<CHit>& to) {
  to.Reserve(from.GetCount());
  // Each group deletes its own hits, so a copy needs new ones; shared pointers would be freed
  // twice.
  for (CHit* hit : from) to.Add(new CHit(*hit));
}

}  // namespace

void CHit::Read(CRKBuffer& buffer) { buffer.ReadUInt16(first_).ReadUInt16(second_).ReadBytes(raw_, sizeof(raw_)); }

void CHit::Write(CRKBuffer& buffer) const {
  buffer.WriteUInt16(first_).WriteUInt16(second_).WriteBytes(raw_, sizeof(raw_));
}

CHitGroup::~CHitGroup() { DeleteHits(hits_); }

CHitGroup::CHitGroup(const CHitGroup& other)
    : CRKObject(other),
      leading_(other.leading_),
      word1_(other.word1_),
      word2_(other.word2_),
      value1_(other.value1_),
      value2_(other.value2_),
      half1_(other.half1_),
      half2_(other.half2_) {
  CopyHits(other.hits_, hits_);
}

CHitGroup& CHitGroup::operator=(const CHitGroup& other) {
  if (this == &other) return *this;
  CObjectVector<CHit> hits;
  CopyHits(other.hits_, hits);
  DeleteHits(hits_);
  hits_ = hits;
  leading_ = other.leading_;
  word1_ = other.word1_;
  word2_ = other.word2_;
  value1_ = other.value1_;
  value2_ = other.value2_;
  half1_ = other.half1_;
  half2_ = other.half2_;
  return *this;
}

void CHitGroup::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (!read) {
    buffer.WriteUInt32(leading_).WriteUInt32(word1_).WriteUInt32(word2_).WriteInt64(value1_).WriteInt64(value2_);
    buffer.WriteUInt16(half1_).WriteUInt16(half2_).WriteUInt32(hits_.GetCount());
    for (CHit* hit : hits_) hit->Write(buffer);
    return;
  }
  // The leading word is written above but not read here, since ReadGroups has already taken it for
  // the constructor. Locals hold the values until the body has proved long enough.
  uint32_t word1 = 0, word2 = 0, count = 0;
  int64_t value1 = 0, value2 = 0;
  uint16_t half1 = 0, half2 = 0;
  buffer.ReadUInt32(word1).ReadUInt32(word2).ReadInt64(value1).ReadInt64(value2).ReadUInt16(half1).ReadUInt16(half2);
  buffer.ReadUInt32(count);
  if (buffer.HasFailed()) return;
  // A count the bytes left cannot hold makes no hit.
  if (static_cast<uint64_t>(count) * CHit::kSize > buffer.GetRemaining()) {
    // The function returns nothing, so the failed mark is what tells ReadGroups to stop.
    buffer.MarkFailed();
    return;
  }
  CObjectVector<CHit> hits;
  hits.Reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    CHit* hit = new CHit;
    hits.Add(hit);
    hit->Read(buffer);
  }
  DeleteHits(hits_);
  // The pointers now belong to hits_; calling DeleteAll on the local list would leave them
  // dangling.
  hits_ = hits;
  word1_ = word1;
  word2_ = word2;
  value1_ = value1;
  value2_ = value2;
  half1_ = half1;
  half2_ = half2;
}

bool CHitGroupContainer::ReadGroups(CMessage& message, uint32_t count, CObjectVector<CHitGroup>& list) {
  // Without this check a message too short for its count would pass as count 0, and OnHitGroups
  // would replace the list with an empty one.
  if (message.HasFailed()) return false;
  // The product is taken in 64 bits so that a huge count cannot wrap to a small size and reach
  // Reserve.
  if (static_cast<uint64_t>(count) * (4 + CHitGroup::kMinBodySize) > message.GetRemaining()) return false;
  list.Reserve(count);
  for (uint32_t i = 0; i < count && !message.HasFailed(); ++i) {
    uint32_t leading = 0;
    message.ReadUInt32(leading);
    CHitGroup* group = new CHitGroup(leading);
    // Added before it is read, so the caller's DeleteAll also frees a group whose body fails.
    list.Add(group);
    group->SerializeBinary(message, true);
  }
  return !message.HasFailed();
}

void CHitGroupContainer::OnHitGroups(CMessage& message) {
  uint32_t count = 0;
  message.ReadUInt32(count);
  CObjectVector<CHitGroup> received;
  if (!ReadGroups(message, count, received)) {
    received.DeleteAll();
    return LogShortMessage(message);
  }
  Replace(received, message.GetRequestId());
}

void CHitGroupContainer::OnHitGroup(CMessage& message) {
  CObjectVector<CHitGroup> one;
  if (!ReadGroups(message, 1, one)) {
    one.DeleteAll();
    return LogShortMessage(message);
  }
  HandOn(VKR_KIND_INSERTED, message.GetRequestId(), one);
  one.DeleteAll();
}

namespace {
// One table serves both dispatch and the list of ids, so a new message needs just one row here.
const CMessageHandler<CHitGroupContainer> kHitGroupMessages[] = {
    {kDmHitGroups, &CHitGroupContainer::OnHitGroups},
    {kDmHitGroup, &CHitGroupContainer::OnHitGroup},
};
}  // namespace

bool CHitGroupContainer::HandleMessage(CMessage& message) { return HandleByTable(*this, kHitGroupMessages, message); }

void CHitGroupContainer::AddMessageIds(std::vector<uint32_t>& ids) const { AddTableIds(kHitGroupMessages, ids); }
