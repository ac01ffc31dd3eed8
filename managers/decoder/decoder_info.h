// The kinds of information a decoder reports about itself, each a CRKObject
// of the decoder's 64-bit id (no parameter form; the library names none of
// their fields):
//
//   CDecoderFirmwareUpdateInfo  u32, u32
//   CDecoderResendDataInfo      u32, u32
//   CDecoderGPSInfo             a 96-byte block that begins with the id again
//   CDecoderNTPInfo             a 48-byte block that begins with the id again
//   CDecoderSystemInfo          a 24-byte block that begins with the id, then
//                               u32 u32 u8 u8 u8 u8 u32 u8 u8 u32 u32 u32 u32 u32
//   CDecoderVersionInfo         u32 u8 text text u32 u16 u16 u32 u8 u8 (the
//                               last 48 until read); a text is a u32 length
//                               and its bytes
//   CDecoderLogInfo             i64, i64 (both the largest value until read),
//                               a u32 count and that many log items
//   CDecoderFPGAInfo            u8, i64 (the largest value until read), a u32
//                               count and that many u16 values
//
// Binary form: the writer puts the id, then the body; a reader starts after
// the id (the container reads it and constructs the object with it), keeps
// the id it was constructed with (also in a block's first 8 bytes), and
// leaves the object as it was when the body runs short. Counts are checked
// against the bytes left before anything is allocated.
//
// An object belongs to the decoder-information container or to the message
// handler that made it; application thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/log_item.h"
#include "foundation/rk_object.h"

class CDecoderInfo : public CRKObject {
 public:
  int64_t GetDecoderId() const { return decoder_id_; }
  int64_t GetId() const { return decoder_id_; }

 protected:
  CDecoderInfo(const char* type_name, int64_t decoder_id) : CRKObject(type_name), decoder_id_(decoder_id) {}

  int64_t decoder_id_;
};

// One field of a fixed-layout information kind.
struct CInfoField {
  enum Kind : uint8_t { kU8, kU16, kU32, kI64, kText, kIdBlock };
  Kind kind;
  uint16_t block_size;   // kIdBlock only
  uint64_t initial = 0;  // the value until the first read
};

struct CInfoFieldList {
  const CInfoField* fields;
  size_t count;
  // The fewest bytes a body of this layout takes (a text its length word).
  uint32_t MinSize() const;
};

// An information kind of fixed fields, read and written in the order of its
// list.
class CDecoderFieldInfo : public CDecoderInfo {
 public:
  void SerializeBinary(CRKBuffer& buffer, bool read) override;

  size_t GetFieldCount() const { return layout_.count; }
  // Field i as a number (texts and blocks: 0).
  uint64_t GetValue(size_t i) const { return i < values_.size() ? values_[i] : 0; }
  // Field i as a text ("" for the others).
  const std::string& GetText(size_t i) const;

 protected:
  CDecoderFieldInfo(const char* type_name, int64_t decoder_id, const CInfoFieldList& layout);

 private:
  friend class CDecoderFieldInfoTestPeer;

  CInfoFieldList layout_;
  std::vector<uint64_t> values_;
  std::vector<std::string> texts_;
  std::vector<uint8_t> block_;
};

// The fixed-layout kinds; each constructor names its type and layout.
class CDecoderFirmwareUpdateInfo : public CDecoderFieldInfo {
 public:
  static const CInfoFieldList kFields;
  explicit CDecoderFirmwareUpdateInfo(int64_t decoder_id);
  static uint32_t MinBodySize() { return kFields.MinSize(); }
};

class CDecoderResendDataInfo : public CDecoderFieldInfo {
 public:
  static const CInfoFieldList kFields;
  explicit CDecoderResendDataInfo(int64_t decoder_id);
  static uint32_t MinBodySize() { return kFields.MinSize(); }
};

class CDecoderGPSInfo : public CDecoderFieldInfo {
 public:
  static const CInfoFieldList kFields;
  explicit CDecoderGPSInfo(int64_t decoder_id);
  static uint32_t MinBodySize() { return kFields.MinSize(); }
};

class CDecoderNTPInfo : public CDecoderFieldInfo {
 public:
  static const CInfoFieldList kFields;
  explicit CDecoderNTPInfo(int64_t decoder_id);
  static uint32_t MinBodySize() { return kFields.MinSize(); }
};

class CDecoderSystemInfo : public CDecoderFieldInfo {
 public:
  static const CInfoFieldList kFields;
  explicit CDecoderSystemInfo(int64_t decoder_id);
  static uint32_t MinBodySize() { return kFields.MinSize(); }
};

class CDecoderVersionInfo : public CDecoderFieldInfo {
 public:
  static const CInfoFieldList kFields;
  explicit CDecoderVersionInfo(int64_t decoder_id);
  static uint32_t MinBodySize() { return kFields.MinSize(); }
};

class CDecoderLogInfo : public CDecoderInfo {
 public:
  // i64, i64, u32 count; a log item takes at least 31 bytes.
  static constexpr uint32_t kMinBodySize = 20;
  static constexpr uint32_t kMinItemSize = 31;
  static uint32_t MinBodySize() { return kMinBodySize; }

  explicit CDecoderLogInfo(int64_t decoder_id) : CDecoderInfo("decoderloginfo", decoder_id) {}
  void SerializeBinary(CRKBuffer& buffer, bool read) override;

  const std::vector<CLogItem>& GetItems() const { return items_; }

 private:
  friend class CDecoderLogInfoTestPeer;

  int64_t value1_ = INT64_MAX;
  int64_t value2_ = INT64_MAX;
  std::vector<CLogItem> items_;
};

class CDecoderFPGAInfo : public CDecoderInfo {
 public:
  // u8, i64, u32 count.
  static constexpr uint32_t kMinBodySize = 13;
  static uint32_t MinBodySize() { return kMinBodySize; }

  explicit CDecoderFPGAInfo(int64_t decoder_id) : CDecoderInfo("decoderfpgainfo", decoder_id) {}
  void SerializeBinary(CRKBuffer& buffer, bool read) override;

  int64_t GetValue() const { return value_; }
  const std::vector<uint16_t>& GetValues() const { return values_; }

 private:
  uint8_t byte_ = 0;
  int64_t value_ = INT64_MAX;
  std::vector<uint16_t> values_;
};
