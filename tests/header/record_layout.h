/* One line of the record layout table, seen by a C or a C++ compiler:
 * actual values beside those the appliance defines. */
#ifndef KESTRO_TESTS_RECORD_LAYOUT_H
#define KESTRO_TESTS_RECORD_LAYOUT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct kestro_layout_entry_s {
  const char* type;
  const char* field; /* NULL for the record itself */
  size_t offset, expected_offset;
  size_t size, expected_size;
  size_t alignment, expected_alignment;
} kestro_layout_entry;

/* The table as the C compiler lays the records out (record_layout_c.c). */
extern const kestro_layout_entry kestro_layout_c[];
extern const size_t kestro_layout_c_count;

#ifdef __cplusplus
}
#endif

#endif
