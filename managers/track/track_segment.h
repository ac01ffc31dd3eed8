// CTMSegment: a segment of the track and its bitmask, on CTMRecord
// (track_record.h); CTMModifySegment: its editable copy, which also makes
// and edits the bitmask.
//
// The bitmask covers the record's rectangle of bitmaskwidth x bitmaskheight
// points whose top left corner is (bitmaskx, bitmasky): one bit per point,
// rows of bitmaskwidth / 8 bytes one after the other, the bit of (x, y) in
// byte y * (bitmaskwidth / 8) + x / 8 under 0x80 >> (x % 8). One made here
// holds a spare last row. A received one (from a list body or JSON) may
// hold fewer bytes than its rectangle: every bit read or written is checked
// against the bytes held, so that nothing reads or writes past them.
//
// Binary form: after the user data a u32 bitmask length and the bytes
// (bounded by the bytes left of the body). Parameter form: "bitmaskdata"
// (mask bit 0x400) carries the bytes as a binary value (base64 in JSON).
//
// An object belongs to its container (cached or pending); application
// thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "kestro_sdk_track_classes.h"
#include "managers/track/track_record.h"

struct CTMSegmentRow {
  static constexpr const char* kTypeName = "segment";
  static constexpr uint64_t kTailBit = 0x2000;
  static constexpr uint64_t kBitmaskBit = 0x400;
  static const CRecordField kFields[12];
  static void SetDefaults(qbx_segment_t& record);
};

class CTMSegment : public CTMRecord<QBX::CSegment, qbx_segment_t, CTMSegmentRow> {
 public:
  using CTMRecord::CTMRecord;

  bool BitmaskBitIsSet(uint16_t x, uint16_t y) const override;
  void SerializeParameters(CParameters& parameters, bool read) override;

  // The bitmask bytes (null when none) and their number.
  const uint8_t* GetBitmask() const { return bits_.get(); }
  uint32_t GetBitmaskLength() const { return length_; }
  // Drops the bitmask; the record's rectangle stays.
  void DeleteBitmask();

 protected:
  // A new, zeroed bitmask over the rectangle (width rounded up to a
  // multiple of 8; a width of 0 makes the height 0); none when it would be
  // empty or cannot be allocated.
  void CreateBitmask(uint16_t x, uint16_t y, uint16_t width, uint16_t height);
  // False without a bitmask, outside the rectangle or beyond the bytes held.
  bool SetBitmaskBit(uint16_t x, uint16_t y);
  uint8_t* MutableBitmask() { return bits_.get(); }

  void WriteExtra(CRKBuffer& buffer) const override;
  bool ReadExtra(CRKBuffer& buffer) override;
  void CommitExtra() override;
  // A copy makes its own bitmask over the source's rectangle and takes as
  // many of the source's bytes as both hold.
  void CopyExtraFrom(const CSetupRecordObject& source) override;

 private:
  // The byte index of the point, or false when no byte held covers it.
  bool ByteOf(uint16_t x, uint16_t y, size_t& index) const;
  void Take(std::unique_ptr<uint8_t[]> bits, uint32_t length);

  std::unique_ptr<uint8_t[]> bits_;
  uint32_t length_ = 0;
  // A bitmask read from a body, taken over once the whole entry has read.
  std::unique_ptr<uint8_t[]> read_bits_;
  uint32_t read_length_ = 0;
};

class CTMModifySegment final : public CModifySetupRecord<QBX::CModifySegment, CTMSegment> {
 public:
  using CModifySetupRecord::CModifySetupRecord;

  void BitmaskCreate(uint16_t x, uint16_t y, uint16_t width, uint16_t height) override {
    CreateBitmask(x, y, width, height);
  }
  bool BitmaskSetBit(uint16_t x, uint16_t y) override { return SetBitmaskBit(x, y); }
  // A new bitmask over the rectangle with its first bytes from bytes, as
  // many as both it and count allow.
  void SetBitmask(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const uint8_t* bytes, uint32_t count);
};
