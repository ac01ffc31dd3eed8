/* The QBX class over the record of kestro_sdk_graphics.h: the chart image.
 * C++ only; included by kestro_sdk.h when compiled as C++.
 *
 * The class holds a copy of the 24 record bytes; the image bytes are not
 * part of it. Every function here is inline; the library exports none of
 * them. */
#ifndef KESTRO_SDK_GRAPHICS_CLASSES_H
#define KESTRO_SDK_GRAPHICS_CLASSES_H

#ifndef __cplusplus
#error "kestro_sdk_graphics_classes.h holds C++ classes; a C program includes kestro_sdk_graphics.h"
#endif

#include "kestro_sdk_classes.h"
#include "kestro_sdk_graphics.h"

namespace QBX {

/* A chart image's record. */
class CGFXChartImage {
 public:
  /* The five values; the reserved bytes zero. */
  CGFXChartImage(uint32_t requestid, uint8_t type, uint16_t width, uint16_t height, int64_t timecreatedutc) {
    memset(&m_record, 0, sizeof(m_record));
    m_record.requestid = requestid;
    m_record.type = type;
    m_record.width = width;
    m_record.height = height;
    m_record.timecreatedutc = timecreatedutc;
  }
  /* A copy of the record; NULL gives an all-zero record. */
  explicit CGFXChartImage(const qbx_chartimage_t* record = nullptr) {
    if (record)
      memcpy(&m_record, record, sizeof(m_record));
    else
      memset(&m_record, 0, sizeof(m_record));
  }
  CGFXChartImage(const CGFXChartImage& other) { memcpy(&m_record, &other.m_record, sizeof(m_record)); }
  /* Copies the record bytes only. */
  CGFXChartImage& operator=(const CGFXChartImage& other) {
    if (this != &other) memcpy(&m_record, &other.m_record, sizeof(m_record));
    return *this;
  }
  virtual ~CGFXChartImage() {}

  const qbx_chartimage_t* GetRecord() const { return &m_record; }
  /* The u32 request id, widened (the upper half is 0). */
  uint64_t GetRequestId() const { return m_record.requestid; }
  uint8_t GetType() const { return m_record.type; }
  uint16_t GetWidth() const { return m_record.width; }
  uint16_t GetHeight() const { return m_record.height; }
  int64_t GetTimeCreatedUtc() const { return m_record.timecreatedutc; }

 protected:
  qbx_chartimage_t m_record;
};

}  // namespace QBX

#endif /* KESTRO_SDK_GRAPHICS_CLASSES_H */
