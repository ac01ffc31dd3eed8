/* What every public record header shares: the layout checks and the
 * alignment of records that hold a 64-bit field. Plain C; the helpers of the
 * QBX classes are in kestro_sdk_classes.h.
 * Included by the per-area record headers; see kestro_sdk.h for the
 * conventions of records, record pointers and modify handles. */
#ifndef KESTRO_SDK_RECORDS_H
#define KESTRO_SDK_RECORDS_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

/* A record that holds a 64-bit field starts on an 8-byte boundary on every
 * word size (the 32-bit ABI would align it to 4 only). */
#define QBX_ALIGN8 __attribute__((aligned(8)))

/* Compile-time checks of record sizes, field offsets and alignments. C99 has
 * no static assertion: a negative array size stops the build instead. */
#ifdef __cplusplus
#define QBX_CHECK_SIZE(type, size) static_assert(sizeof(type) == (size), "size of " #type)
#define QBX_CHECK_OFFSET(type, field, offset) \
  static_assert(offsetof(type, field) == (offset), "offset of " #type "." #field)
#define QBX_CHECK_ALIGN(type, alignment) static_assert(alignof(type) == (alignment), "alignment of " #type)
#else
#define QBX_CHECK_SIZE(type, size) typedef char qbx_check_size_##type[(sizeof(type) == (size)) ? 1 : -1]
#define QBX_CHECK_OFFSET(type, field, offset) \
  typedef char qbx_check_offset_##type##_##field[(offsetof(type, field) == (offset)) ? 1 : -1]
#define QBX_CHECK_ALIGN(type, alignment)                                     \
  typedef char qbx_check_align_##type[(offsetof(                             \
                                           struct qbx_check_align_s_##type { \
                                             char c;                         \
                                             type r;                         \
                                           },                                \
                                           r) == (alignment))                \
                                          ? 1                                \
                                          : -1]
#endif

#endif /* KESTRO_SDK_RECORDS_H */
