// CGMChartImage: one chart image of the graphics manager: the public 24-byte
// record (QBX::CGFXChartImage) and the image bytes, which are opaque to the
// library, in binary form (the body of an image message) and parameter
// form (JSON).
//
// The image owns its bytes: one block of exactly their length, none when
// the length is 0. Reading a body puts the bytes straight into that block
// (one allocation, one copy), after the length has been checked against
// the bytes left; a body that runs short leaves the image as it was and
// marks the buffer failed.
//
// The comm makes one per image message and lets it live only while its
// observers are called; an observer that needs it later copies it. Any
// thread, one at a time (the comm uses it on the application's thread).
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/rk_object.h"
#include "kestro_sdk_graphics_classes.h"

class CGMChartImage : public QBX::CGFXChartImage, public CRKObject {
 public:
  // Field-mask bits of the parameter form (0x4 selects nothing).
  enum : uint64_t {
    kFieldRequestId = 0x1,
    kFieldType = 0x2,
    kFieldWidth = 0x8,
    kFieldHeight = 0x10,
    kFieldTimeCreatedUtc = 0x20,
    kFieldImageData = 0x40,
  };

  // All zero, no bytes.
  CGMChartImage();
  // The bytes are copied (none for a length of 0 or no bytes).
  CGMChartImage(uint32_t request_id, uint8_t type, uint16_t width, uint16_t height, int64_t time_created_utc,
                const uint8_t* bytes, uint32_t length);
  // Record and bytes duplicated.
  CGMChartImage(const CGMChartImage& other);
  CGMChartImage& operator=(const CGMChartImage& other);
  ~CGMChartImage() override = default;

  // The bytes (null when there are none) and their number.
  const uint8_t* GetImageData() const { return data_.get(); }
  uint32_t GetImageDataLength() const { return length_; }
  // A copy replaces the old bytes; a length of 0 (or no bytes) leaves none.
  void SetImageData(const uint8_t* bytes, uint32_t length);

  // The 24 record bytes as they stand, u32 length, the bytes.
  void SerializeBinary(CRKBuffer& buffer, bool read) override;
  // Keys by field mask; "imagedata" (binary) only with bytes. The reader
  // takes the five numbers when present and replaces the bytes by
  // "imagedata" (none when the key is absent or empty).
  void SerializeParameters(CParameters& parameters, bool read) override;

 private:
  std::unique_ptr<uint8_t[]> data_;
  uint32_t length_ = 0;
};
