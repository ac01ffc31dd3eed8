/* Public record of the graphics manager: the chart image. Plain C; included
 * by kestro_sdk.h.
 *
 * The record has the appliance's own byte layout (little-endian, its size
 * and offsets checked at compile time on both word sizes). The image bytes
 * that belong to a chart image travel after it and are opaque to the
 * library. No exported function requests chart images or hands them to the
 * application yet; the record and its QBX class (QBX::CGFXChartImage,
 * kestro_sdk_graphics_classes.h) are the image's public part all the same. */
#ifndef KESTRO_SDK_GRAPHICS_H
#define KESTRO_SDK_GRAPHICS_H

#include "kestro_sdk_records.h"

/* A chart image as the graphics manager delivers it (24 bytes). */
typedef struct QBX_ALIGN8 qbx_chartimage_s {
  int64_t timecreatedutc; /* microseconds, when the image was made */
  uint32_t requestid;     /* the request the image answers */
  uint16_t width;
  uint16_t height;
  uint8_t type;
  uint8_t reserved[7]; /* zero in images made by the library; carried unchanged */
} qbx_chartimage_t;

QBX_CHECK_SIZE(qbx_chartimage_t, 24);
QBX_CHECK_ALIGN(qbx_chartimage_t, 8);
QBX_CHECK_OFFSET(qbx_chartimage_t, timecreatedutc, 0);
QBX_CHECK_OFFSET(qbx_chartimage_t, requestid, 8);
QBX_CHECK_OFFSET(qbx_chartimage_t, width, 12);
QBX_CHECK_OFFSET(qbx_chartimage_t, height, 14);
QBX_CHECK_OFFSET(qbx_chartimage_t, type, 16);
QBX_CHECK_OFFSET(qbx_chartimage_t, reserved, 17);

#endif /* KESTRO_SDK_GRAPHICS_H */
