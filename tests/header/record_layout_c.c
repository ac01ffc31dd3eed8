/* The record layout table as a C99 compiler sees the public header. */
#include "record_layout.h"

#include "kestro_sdk.h"

/* C99 has no alignof. A member that follows a single char is placed at the first offset its type
   allows, and that offset is its alignment. */
#define ALIGNMENT_OF(type) \
  offsetof(                \
      struct {             \
        char c;            \
        type r;            \
      },                   \
      r)
#define RECORD(type, size, alignment) {#type, NULL, 0, 0, sizeof(type), size, ALIGNMENT_OF(type), alignment},
/* Field lines give 0 for both alignments, so comparing the two holds for them as well. */
#define FIELD(type, field, offset, size) \
  {#type, #field, offsetof(type, field), offset, sizeof(((type*)0)->field), size, 0, 0},

const kestro_layout_entry kestro_layout_c[] = {
#include "record_layout.inc"
};
const size_t kestro_layout_c_count = sizeof(kestro_layout_c) / sizeof(kestro_layout_c[0]);
