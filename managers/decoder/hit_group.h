// The hit groups of a decoder event data: records of the decoder manager
// that each carry a list of packed hits.
//
//   CHit                 10 bytes: u16, a signed 16-bit value in hundredths,
//                        six raw bytes; read-only accessors of its bits
//   CHitGroup            a CRKObject: u32 leading word (the list entry's,
//                        read by the container), u32, u32, i64, i64, u16,
//                        u16, a u32 hit count and the hits (36 + 10 n bytes)
//   CHitGroupContainer   asks for hit groups (0x3001E), keeps the list of
//                        the last 0x3001E message and hands it to the
//                        owner's OnHitGroups (VKR_KIND_ALLDATA); a single
//                        hit group (0x3001F) is handed on
//                        (VKR_KIND_INSERTED) and not kept
//
// The library gives the fields no names and interprets none of them. A
// list or hit count the bytes left cannot hold, or a body that runs short,
// drops the message whole with a trace line, and the kept list stays.
//
// Ownership: the container owns its hit groups, a hit group its hits.
// Application thread only; no locks.
#pragma once

#include <cstdint>

#include "foundation/object_vector.h"
#include "foundation/rk_object.h"
#include "kestro_sdk_classes.h"
#include "managers/decoder/decoder_event_data_observer.h"
#include "managers/decoder/decoder_protocol.h"
#include "managers/requested_list.h"
#include "transport/message.h"
#include "transport/message_queue.h"

class CHit {
 public:
  static constexpr uint32_t kSize = 10;

  CHit() = default;
  virtual ~CHit() = default;
  CHit(const CHit&) = default;
  CHit& operator=(const CHit&) = default;

  void Read(CRKBuffer& buffer);
  void Write(CRKBuffer& buffer) const;

  uint16_t GetSecondValueRaw() const { return second_; }
  // Bytes 0-1 as a signed number.
  int16_t GetSignedValue() const { return static_cast<int16_t>(QBX::detail::SignedWord(first_)); }
  // Bytes 2-3, signed hundredths.
  double GetValue() const { return QBX::detail::SignedWord(second_) / 100.0; }
  const uint8_t* GetRaw() const { return raw_; }
  // Bit 0 of byte 9.
  bool GetByte9Bit0() const { return (raw_[5] & 1u) != 0; }
  // Bits 0-5 of byte 6 not all zero.
  bool HasByte6Bits() const { return (raw_[2] & 0x3Fu) != 0; }
  // (byte 7 bits 0-2) << 2 | byte 6 >> 6.
  uint32_t GetNumber() const { return ((raw_[3] & 7u) << 2) | (raw_[2] >> 6); }
  bool GetByte7Bit3() const { return (raw_[3] & 8u) != 0; }
  bool GetByte7Bit2() const { return (raw_[3] & 4u) != 0; }

 private:
  friend class CHitTestPeer;

  uint16_t first_ = 0;
  uint16_t second_ = 0;
  uint8_t raw_[6] = {};
};

class CHitGroup : public CRKObject {
 public:
  // The body after the leading word, without hits.
  static constexpr uint32_t kMinBodySize = 32;

  explicit CHitGroup(uint32_t leading_word = 0) : CRKObject(""), leading_(leading_word) {}
  ~CHitGroup() override;
  CHitGroup(const CHitGroup& other);
  CHitGroup& operator=(const CHitGroup& other);

  // Writing: the leading word, the fields, the count and the hits. Reading
  // starts after the leading word; the count is checked against the bytes
  // left before any hit is made, and a body that runs short leaves the
  // group as it was.
  void SerializeBinary(CRKBuffer& buffer, bool read) override;
  // 36 + 10 per hit.
  uint32_t GetSerializedSize() const { return 4 + kMinBodySize + CHit::kSize * hits_.GetCount(); }

  const CObjectVector<CHit>& GetHits() const { return hits_; }

 private:
  friend class CHitGroupTestPeer;

  uint32_t leading_;
  uint32_t word1_ = 0;
  uint32_t word2_ = 0;
  int64_t value1_ = 0;
  int64_t value2_ = INT64_MAX;
  uint16_t half1_ = 0;
  uint16_t half2_ = 0;
  CObjectVector<CHit> hits_;
};

class CHitGroupContainer : public CRequestedList<CHitGroup, CDMEventDataObserver> {
 public:
  explicit CHitGroupContainer(CReportTarget<CDMEventDataObserver> target)
      : CRequestedList(target, kDmHitGroups, kDecoderManagerVersion, &CDMEventDataObserver::OnHitGroups) {}

  // 0x3001E and 0x3001F; false for any other id.
  bool HandleMessage(CMessage& message);
  void AddMessageIds(std::vector<uint32_t>& ids) const;

  // 0x3001E: the list replaces the kept one, then VKR_KIND_ALLDATA.
  void OnHitGroups(CMessage& message);
  // 0x3001F: one hit group, VKR_KIND_INSERTED, gone after the report.
  void OnHitGroup(CMessage& message);

 private:
  // Reads count entries into the list; false when they run past the body.
  bool ReadGroups(CMessage& message, uint32_t count, CObjectVector<CHitGroup>& list);
};
