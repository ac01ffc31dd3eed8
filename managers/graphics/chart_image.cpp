/*
 * Holds a chart image as a fixed record plus one owned byte block, and converts the pair to and
 * from a message body or named parameters. Construction, copying and parameter reading place the
 * bytes through SetImageData, which keeps pointer and length in step. The binary reader fills its
 * own block instead and replaces the members only at the end, so a failed read changes nothing.
 */
#include "managers/graphics/chart_image.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "foundation/buffer.h"
#include "foundation/parameters.h"
#include "managers/record_fields.h"

namespace {

const CRecordField kFields[] = {
    {"requestid", CGMChartImage::kFieldRequestId, offsetof(qbx_chartimage_t, requestid), CRecordField::kU32},
    {"type", CGMChartImage::kFieldType, offsetof(qbx_chartimage_t, type), CRecordField::kU8},
    {"width", CGMChartImage::kFieldWidth, offsetof(qbx_chartimage_t, width), CRecordField::kU16},
    {"height", CGMChartImage::kFieldHeight, offsetof(qbx_chartimage_t, height), CRecordField::kU16},
    {"timecreatedutc", CGMChartImage::kFieldTimeCreatedUtc, offsetof(qbx_chartimage_t, timecreatedutc),
     CRecordField::kI64},
};

// A block of exactly length bytes, left uninitialised: the caller fills it
// at once. None for a length of 0.
std::unique_ptr<uint8_t[]> NewBlock(uint32_t length) {
  return std::unique_ptr<uint8_t[]>(length ? new uint8_t[length] : nullptr);
}

}  // namespace

CGMChartImage::CGMChartImage() : QBX::CGFXChartImage(nullptr), CRKObject("") {}

CGMChartImage::CGMChartImage(uint32_t request_id, uint8_t type, uint16_t width, uint16_t height,
                             int64_t time_created_utc, const uint8_t* bytes, uint32_t length)
    : QBX::CGFXChartImage(request_id, type, width, height, time_created_utc), CRKObject("") {
  SetImageData(bytes, length);
}

CGMChartImage::CGMChartImage(const CGMChartImage& other) : QBX::CGFXChartImage(other), CRKObject(other) {
  // The block has a single owner, so the copy gets its own through SetImageData.
  SetImageData(other.GetImageData(), other.GetImageDataLength());
}

CGMChartImage& CGMChartImage::operator=(const CGMChartImage& other) {
  if (this == &other) return *this;
  QBX::CGFXChartImage::operator=(other);
  SetImageData(other.GetImageData(), other.GetImageDataLength());
  return *this;
}

void CGMChartImage::SetImageData(const uint8_t* bytes, uint32_t length) {
  // A null pointer with length 4 is stored as length 0, so length_ never promises bytes that data_
  // lacks.
  if (!bytes) length = 0;
  std::unique_ptr<uint8_t[]> data = NewBlock(length);
  if (length) memcpy(data.get(), bytes, length);
  // The old block is freed only here, after the copy, so bytes may point into this image's own
  // block.
  data_ = std::move(data);
  length_ = length;
}

void CGMChartImage::SerializeBinary(CRKBuffer& buffer, bool read) {
  if (!read) {
    buffer.WriteBytes(&m_record, sizeof(m_record)).WriteUInt32(length_).WriteBytes(data_.get(), length_);
    return;
  }
  qbx_chartimage_t record;
  uint32_t length = 0;
  buffer.ReadBytes(&record, sizeof(record)).ReadUInt32(length);
  if (buffer.HasFailed()) return;
  // A length beyond the body is a lie: nothing is allocated for it.
  if (length > buffer.GetRemaining()) {
    // With two bytes left, a stated length of 1048576 ends here, before NewBlock is asked for a
    // megabyte.
    buffer.MarkFailed();
    return;
  }
  std::unique_ptr<uint8_t[]> data = NewBlock(length);
  buffer.ReadBytes(data.get(), length);
  memcpy(&m_record, &record, sizeof(m_record));
  data_ = std::move(data);
  length_ = length;
}

void CGMChartImage::SerializeParameters(CParameters& p, bool read) {
  if (!read) {
    WriteRecordFields(p, &m_record, kFields);
    if ((p.GetFieldMask() & kFieldImageData) && length_)
      p.SetBinary("imagedata", new CParameters::Bytes(data_.get(), data_.get() + length_));
    return;
  }
  ReadRecordFields(p, &m_record, kFields);
  const CParameters::Bytes* bytes = p.GetBinary("imagedata", true);
  // The size test keeps the cast to 32 bits from cutting a larger size short; such data clears the
  // image bytes instead.
  if (bytes && !bytes->empty() && bytes->size() <= UINT32_MAX)
    SetImageData(bytes->data(), static_cast<uint32_t>(bytes->size()));
  else
    SetImageData(nullptr, 0);
}
