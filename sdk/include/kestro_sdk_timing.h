/* Public records of the timing manager: events, run groups, run ranges,
 * runs, competitor groups, competitors and timing configurations. Plain C;
 * included by kestro_sdk.h.
 *
 * Each record is a plain struct with the appliance's own byte layout:
 * little-endian, natural alignment, every size and offset checked at compile
 * time on both word sizes. Field names are the keys of the records' JSON
 * forms. Ids and other u32 values use all ones for none; times are signed
 * 64-bit microseconds, INT64_MAX for none or open. Reserved bytes are carried
 * as they come. The parent links (a run group's event, a run's run group, a
 * run range's run, a competitor's competitor group, a run's track solution)
 * are ids that nothing checks. No exported function reaches the timing
 * manager's data yet; the C++ classes over these records (QBX::CEvent and
 * its kin) are in kestro_sdk_timing_classes.h. */
#ifndef KESTRO_SDK_TIMING_H
#define KESTRO_SDK_TIMING_H

#include "kestro_sdk_records.h"

/* An event (144 bytes). */
typedef struct QBX_ALIGN8 qbx_event_s {
  int64_t utcbegindate;
  int64_t utcenddate;
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t flags;
  char name[32];
  char shortname[16];
  char description[64];
  uint8_t reserved[4];
} qbx_event_t;

/* A run group of an event (136 bytes). */
typedef struct qbx_rungroup_s {
  uint32_t id;
  uint32_t flags;
  uint32_t systemsetupid;
  uint32_t eventid;
  uint32_t competitorgroupid;
  char name[32];
  char shortname[16];
  char description[64];
  uint8_t reserved[4];
} qbx_rungroup_t;

/* A time range of a run (32 bytes); open while utcendtime is INT64_MAX. */
typedef struct QBX_ALIGN8 qbx_runrange_s {
  int64_t utcbegintime;
  int64_t utcendtime;
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t runid;
  uint8_t reserved[4];
} qbx_runrange_t;

/* A run of a run group (152 bytes). */
typedef struct QBX_ALIGN8 qbx_run_s {
  int64_t utctime;
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t rungroupid;
  uint32_t tracksolutionid; /* a track-manager id */
  uint32_t flags;           /* bits 0 and 1 have accessors */
  uint32_t competitorgroupid;
  uint8_t type;
  char name[32];
  char shortname[16];
  char description[64];
  uint8_t reserved[7];
} qbx_run_t;

/* A competitor group (96 bytes). */
typedef struct qbx_competitorgroup_s {
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t flags;
  char name[32];
  char description[48];
  uint8_t reserved[4];
} qbx_competitorgroup_t;

/* A competitor of a competitor group (160 bytes). */
typedef struct qbx_competitor_s {
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t competitorgroupid;
  uint32_t transponderid; /* transponder code; all ones: none */
  uint32_t flags;
  char number[8];
  char registration[32];
  char firstname[32];
  char lastname[32];
  char classname[32];
  uint8_t reserved[4];
} qbx_competitor_t;

/* The timing configuration of a track solution (16 bytes), keyed by its
 * track-solution id. A new one has flags 3, sessiontimeout 300 and
 * sessionholdoff 120. Its lap-counter loop ids and pit sequence ids live in
 * the library's object beside the record. */
typedef struct qbx_timingconfiguration_s {
  uint32_t systemsetupid;
  uint32_t tracksolutionid;
  uint32_t flags; /* bits 0-2 have accessors; the rest is carried */
  uint16_t sessiontimeout;
  uint16_t sessionholdoff;
} qbx_timingconfiguration_t;

QBX_CHECK_SIZE(qbx_event_t, 144);
QBX_CHECK_ALIGN(qbx_event_t, 8);
QBX_CHECK_OFFSET(qbx_event_t, utcbegindate, 0);
QBX_CHECK_OFFSET(qbx_event_t, utcenddate, 8);
QBX_CHECK_OFFSET(qbx_event_t, id, 16);
QBX_CHECK_OFFSET(qbx_event_t, systemsetupid, 20);
QBX_CHECK_OFFSET(qbx_event_t, flags, 24);
QBX_CHECK_OFFSET(qbx_event_t, name, 28);
QBX_CHECK_OFFSET(qbx_event_t, shortname, 60);
QBX_CHECK_OFFSET(qbx_event_t, description, 76);
QBX_CHECK_OFFSET(qbx_event_t, reserved, 140);

QBX_CHECK_SIZE(qbx_rungroup_t, 136);
QBX_CHECK_ALIGN(qbx_rungroup_t, 4);
QBX_CHECK_OFFSET(qbx_rungroup_t, id, 0);
QBX_CHECK_OFFSET(qbx_rungroup_t, flags, 4);
QBX_CHECK_OFFSET(qbx_rungroup_t, systemsetupid, 8);
QBX_CHECK_OFFSET(qbx_rungroup_t, eventid, 12);
QBX_CHECK_OFFSET(qbx_rungroup_t, competitorgroupid, 16);
QBX_CHECK_OFFSET(qbx_rungroup_t, name, 20);
QBX_CHECK_OFFSET(qbx_rungroup_t, shortname, 52);
QBX_CHECK_OFFSET(qbx_rungroup_t, description, 68);
QBX_CHECK_OFFSET(qbx_rungroup_t, reserved, 132);

QBX_CHECK_SIZE(qbx_runrange_t, 32);
QBX_CHECK_ALIGN(qbx_runrange_t, 8);
QBX_CHECK_OFFSET(qbx_runrange_t, utcbegintime, 0);
QBX_CHECK_OFFSET(qbx_runrange_t, utcendtime, 8);
QBX_CHECK_OFFSET(qbx_runrange_t, id, 16);
QBX_CHECK_OFFSET(qbx_runrange_t, systemsetupid, 20);
QBX_CHECK_OFFSET(qbx_runrange_t, runid, 24);
QBX_CHECK_OFFSET(qbx_runrange_t, reserved, 28);

QBX_CHECK_SIZE(qbx_run_t, 152);
QBX_CHECK_ALIGN(qbx_run_t, 8);
QBX_CHECK_OFFSET(qbx_run_t, utctime, 0);
QBX_CHECK_OFFSET(qbx_run_t, id, 8);
QBX_CHECK_OFFSET(qbx_run_t, systemsetupid, 12);
QBX_CHECK_OFFSET(qbx_run_t, rungroupid, 16);
QBX_CHECK_OFFSET(qbx_run_t, tracksolutionid, 20);
QBX_CHECK_OFFSET(qbx_run_t, flags, 24);
QBX_CHECK_OFFSET(qbx_run_t, competitorgroupid, 28);
QBX_CHECK_OFFSET(qbx_run_t, type, 32);
QBX_CHECK_OFFSET(qbx_run_t, name, 33);
QBX_CHECK_OFFSET(qbx_run_t, shortname, 65);
QBX_CHECK_OFFSET(qbx_run_t, description, 81);
QBX_CHECK_OFFSET(qbx_run_t, reserved, 145);

QBX_CHECK_SIZE(qbx_competitorgroup_t, 96);
QBX_CHECK_ALIGN(qbx_competitorgroup_t, 4);
QBX_CHECK_OFFSET(qbx_competitorgroup_t, id, 0);
QBX_CHECK_OFFSET(qbx_competitorgroup_t, systemsetupid, 4);
QBX_CHECK_OFFSET(qbx_competitorgroup_t, flags, 8);
QBX_CHECK_OFFSET(qbx_competitorgroup_t, name, 12);
QBX_CHECK_OFFSET(qbx_competitorgroup_t, description, 44);
QBX_CHECK_OFFSET(qbx_competitorgroup_t, reserved, 92);

QBX_CHECK_SIZE(qbx_competitor_t, 160);
QBX_CHECK_ALIGN(qbx_competitor_t, 4);
QBX_CHECK_OFFSET(qbx_competitor_t, id, 0);
QBX_CHECK_OFFSET(qbx_competitor_t, systemsetupid, 4);
QBX_CHECK_OFFSET(qbx_competitor_t, competitorgroupid, 8);
QBX_CHECK_OFFSET(qbx_competitor_t, transponderid, 12);
QBX_CHECK_OFFSET(qbx_competitor_t, flags, 16);
QBX_CHECK_OFFSET(qbx_competitor_t, number, 20);
QBX_CHECK_OFFSET(qbx_competitor_t, registration, 28);
QBX_CHECK_OFFSET(qbx_competitor_t, firstname, 60);
QBX_CHECK_OFFSET(qbx_competitor_t, lastname, 92);
QBX_CHECK_OFFSET(qbx_competitor_t, classname, 124);
QBX_CHECK_OFFSET(qbx_competitor_t, reserved, 156);

QBX_CHECK_SIZE(qbx_timingconfiguration_t, 16);
QBX_CHECK_ALIGN(qbx_timingconfiguration_t, 4);
QBX_CHECK_OFFSET(qbx_timingconfiguration_t, systemsetupid, 0);
QBX_CHECK_OFFSET(qbx_timingconfiguration_t, tracksolutionid, 4);
QBX_CHECK_OFFSET(qbx_timingconfiguration_t, flags, 8);
QBX_CHECK_OFFSET(qbx_timingconfiguration_t, sessiontimeout, 12);
QBX_CHECK_OFFSET(qbx_timingconfiguration_t, sessionholdoff, 14);

#endif /* KESTRO_SDK_TIMING_H */
