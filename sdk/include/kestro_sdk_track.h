/* Public records of the track manager: track-solution groups, track
 * solutions, sequences, sequence segments, segments, sectors and segment
 * diagnostic settings. Plain C; included by kestro_sdk.h.
 *
 * Each record is a plain struct with the appliance's own byte layout:
 * little-endian, natural alignment, every size and offset checked at compile
 * time on both word sizes. Field names are the keys of the records' JSON
 * forms; the reserved bytes are carried as they come. Ids use all ones for
 * none. A track solution groups sequences, sequence segments and sectors,
 * which name it by tracksolutionid; a sequence segment leads from an entry
 * loop to an exit loop over one segment; a sector names a stretch of the
 * track by its entry and exit loops. A segment's bitmask (which points of
 * its rectangle belong to it) is kept by the library beside the record:
 * vkr_segment_bitmask_bit_is_set reads it. The C++ classes over these
 * records (QBX::CSector and its kin) are in kestro_sdk_track_classes.h. */
#ifndef KESTRO_SDK_TRACK_H
#define KESTRO_SDK_TRACK_H

#include "kestro_sdk_records.h"

/* A sector: a stretch of a track solution from an entry loop to an exit
 * loop (96 bytes). */
typedef struct qbx_sector_s {
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t tracksolutionid;
  uint32_t flags;       /* bit 0: a flag of the sector */
  uint32_t order;       /* sorts the sectors of a track solution; all ones before 0 */
  uint32_t entryloopid; /* all ones: none */
  uint32_t exitloopid;  /* all ones: none */
  char name[16];
  char description[48];
  uint32_t reserved;
} qbx_sector_t;

/* A segment of the track between two loops, with the rectangle of its
 * bitmask in the coordinates of the point functions (104 bytes). */
typedef struct QBX_ALIGN8 qbx_segment_s {
  int64_t length;
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t loopid1; /* all ones: none */
  uint32_t loopid2; /* all ones: none */
  uint32_t flags;
  uint16_t bitmaskx; /* top left corner of the bitmask's rectangle */
  uint16_t bitmasky;
  uint16_t bitmaskwidth; /* points; rows of bitmaskwidth / 8 bytes */
  uint16_t bitmaskheight;
  char name[16];
  char description[50];
  uint8_t reserved[2];
} qbx_segment_t;

/* The diagnostic settings of a segment for a transponder group (40 bytes). */
typedef struct QBX_ALIGN8 qbx_segmentdiagsettings_s {
  int64_t minimumduration;
  int64_t maximumduration;
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t segmentid;
  uint32_t transpondergroupid;
  uint32_t flags;
  uint32_t reserved;
} qbx_segmentdiagsettings_t;

/* A sequence of a track solution (96 bytes). */
typedef struct qbx_sequence_s {
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t tracksolutionid;
  uint32_t reserved1;
  uint32_t weight; /* sorts the sequences; lower first */
  char name[16];
  char description[56];
  uint32_t reserved2;
} qbx_sequence_t;

/* A sequence segment: one segment of a sequence, from its entry loop to its
 * exit loop (40 bytes). */
typedef struct qbx_sequencesegment_s {
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t tracksolutionid;
  uint32_t sequenceid; /* all ones: none */
  uint32_t reserved1;
  uint32_t segmentid;   /* all ones: none */
  uint32_t order;       /* sorts within a sequence */
  uint32_t entryloopid; /* all ones: none */
  uint32_t exitloopid;  /* all ones: none */
  uint8_t status;
  uint8_t reserved2[3];
} qbx_sequencesegment_t;

/* A track solution (184 bytes). */
typedef struct QBX_ALIGN8 qbx_tracksolution_s {
  int64_t length;
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t flags; /* bit 0: a flag of the track solution */
  uint32_t groupid;
  char name[32];
  char description[124];
  uint32_t reserved;
} qbx_tracksolution_t;

/* A group of track solutions (80 bytes). */
typedef struct qbx_tracksolutiongroup_s {
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t flags;
  char name[16];
  char description[48];
  uint32_t reserved;
} qbx_tracksolutiongroup_t;

QBX_CHECK_SIZE(qbx_sector_t, 96);
QBX_CHECK_ALIGN(qbx_sector_t, 4);
QBX_CHECK_OFFSET(qbx_sector_t, id, 0);
QBX_CHECK_OFFSET(qbx_sector_t, systemsetupid, 4);
QBX_CHECK_OFFSET(qbx_sector_t, tracksolutionid, 8);
QBX_CHECK_OFFSET(qbx_sector_t, flags, 12);
QBX_CHECK_OFFSET(qbx_sector_t, order, 16);
QBX_CHECK_OFFSET(qbx_sector_t, entryloopid, 20);
QBX_CHECK_OFFSET(qbx_sector_t, exitloopid, 24);
QBX_CHECK_OFFSET(qbx_sector_t, name, 28);
QBX_CHECK_OFFSET(qbx_sector_t, description, 44);
QBX_CHECK_OFFSET(qbx_sector_t, reserved, 92);

QBX_CHECK_SIZE(qbx_segment_t, 104);
QBX_CHECK_ALIGN(qbx_segment_t, 8);
QBX_CHECK_OFFSET(qbx_segment_t, length, 0);
QBX_CHECK_OFFSET(qbx_segment_t, id, 8);
QBX_CHECK_OFFSET(qbx_segment_t, systemsetupid, 12);
QBX_CHECK_OFFSET(qbx_segment_t, loopid1, 16);
QBX_CHECK_OFFSET(qbx_segment_t, loopid2, 20);
QBX_CHECK_OFFSET(qbx_segment_t, flags, 24);
QBX_CHECK_OFFSET(qbx_segment_t, bitmaskx, 28);
QBX_CHECK_OFFSET(qbx_segment_t, bitmasky, 30);
QBX_CHECK_OFFSET(qbx_segment_t, bitmaskwidth, 32);
QBX_CHECK_OFFSET(qbx_segment_t, bitmaskheight, 34);
QBX_CHECK_OFFSET(qbx_segment_t, name, 36);
QBX_CHECK_OFFSET(qbx_segment_t, description, 52);
QBX_CHECK_OFFSET(qbx_segment_t, reserved, 102);

QBX_CHECK_SIZE(qbx_segmentdiagsettings_t, 40);
QBX_CHECK_ALIGN(qbx_segmentdiagsettings_t, 8);
QBX_CHECK_OFFSET(qbx_segmentdiagsettings_t, minimumduration, 0);
QBX_CHECK_OFFSET(qbx_segmentdiagsettings_t, maximumduration, 8);
QBX_CHECK_OFFSET(qbx_segmentdiagsettings_t, id, 16);
QBX_CHECK_OFFSET(qbx_segmentdiagsettings_t, systemsetupid, 20);
QBX_CHECK_OFFSET(qbx_segmentdiagsettings_t, segmentid, 24);
QBX_CHECK_OFFSET(qbx_segmentdiagsettings_t, transpondergroupid, 28);
QBX_CHECK_OFFSET(qbx_segmentdiagsettings_t, flags, 32);
QBX_CHECK_OFFSET(qbx_segmentdiagsettings_t, reserved, 36);

QBX_CHECK_SIZE(qbx_sequence_t, 96);
QBX_CHECK_ALIGN(qbx_sequence_t, 4);
QBX_CHECK_OFFSET(qbx_sequence_t, id, 0);
QBX_CHECK_OFFSET(qbx_sequence_t, systemsetupid, 4);
QBX_CHECK_OFFSET(qbx_sequence_t, tracksolutionid, 8);
QBX_CHECK_OFFSET(qbx_sequence_t, reserved1, 12);
QBX_CHECK_OFFSET(qbx_sequence_t, weight, 16);
QBX_CHECK_OFFSET(qbx_sequence_t, name, 20);
QBX_CHECK_OFFSET(qbx_sequence_t, description, 36);
QBX_CHECK_OFFSET(qbx_sequence_t, reserved2, 92);

QBX_CHECK_SIZE(qbx_sequencesegment_t, 40);
QBX_CHECK_ALIGN(qbx_sequencesegment_t, 4);
QBX_CHECK_OFFSET(qbx_sequencesegment_t, id, 0);
QBX_CHECK_OFFSET(qbx_sequencesegment_t, systemsetupid, 4);
QBX_CHECK_OFFSET(qbx_sequencesegment_t, tracksolutionid, 8);
QBX_CHECK_OFFSET(qbx_sequencesegment_t, sequenceid, 12);
QBX_CHECK_OFFSET(qbx_sequencesegment_t, reserved1, 16);
QBX_CHECK_OFFSET(qbx_sequencesegment_t, segmentid, 20);
QBX_CHECK_OFFSET(qbx_sequencesegment_t, order, 24);
QBX_CHECK_OFFSET(qbx_sequencesegment_t, entryloopid, 28);
QBX_CHECK_OFFSET(qbx_sequencesegment_t, exitloopid, 32);
QBX_CHECK_OFFSET(qbx_sequencesegment_t, status, 36);
QBX_CHECK_OFFSET(qbx_sequencesegment_t, reserved2, 37);

QBX_CHECK_SIZE(qbx_tracksolution_t, 184);
QBX_CHECK_ALIGN(qbx_tracksolution_t, 8);
QBX_CHECK_OFFSET(qbx_tracksolution_t, length, 0);
QBX_CHECK_OFFSET(qbx_tracksolution_t, id, 8);
QBX_CHECK_OFFSET(qbx_tracksolution_t, systemsetupid, 12);
QBX_CHECK_OFFSET(qbx_tracksolution_t, flags, 16);
QBX_CHECK_OFFSET(qbx_tracksolution_t, groupid, 20);
QBX_CHECK_OFFSET(qbx_tracksolution_t, name, 24);
QBX_CHECK_OFFSET(qbx_tracksolution_t, description, 56);
QBX_CHECK_OFFSET(qbx_tracksolution_t, reserved, 180);

QBX_CHECK_SIZE(qbx_tracksolutiongroup_t, 80);
QBX_CHECK_ALIGN(qbx_tracksolutiongroup_t, 4);
QBX_CHECK_OFFSET(qbx_tracksolutiongroup_t, id, 0);
QBX_CHECK_OFFSET(qbx_tracksolutiongroup_t, systemsetupid, 4);
QBX_CHECK_OFFSET(qbx_tracksolutiongroup_t, flags, 8);
QBX_CHECK_OFFSET(qbx_tracksolutiongroup_t, name, 12);
QBX_CHECK_OFFSET(qbx_tracksolutiongroup_t, description, 28);
QBX_CHECK_OFFSET(qbx_tracksolutiongroup_t, reserved, 76);

#endif /* KESTRO_SDK_TRACK_H */
