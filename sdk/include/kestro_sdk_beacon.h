/* Public records of the beacon manager: beacon-download configurations
 * (object data of a client handle, editable), and the event data of an
 * event-data handle: beacon-download statuses, beacon-download triggers and
 * beacon logs with their beacon data (one sample each). Plain C; included by
 * kestro_sdk.h.
 *
 * Each record is a plain struct with the appliance's own byte layout:
 * little-endian, natural alignment, every size and offset checked at compile
 * time on both word sizes. Field names are the keys of the records' JSON
 * forms. Ids and other u32 values use all ones for none; times are signed
 * 64-bit microseconds, INT64_MAX for none. Padding bytes hold what the
 * appliance sent. The values of types, inputs, statuses and the beacon
 * data belong to the beacon manager and are passed on unchanged. The C++
 * classes over these records (QBX::CBeaconDownloadConfig and its kin) are in
 * kestro_sdk_beacon_classes.h. */
#ifndef KESTRO_SDK_BEACON_H
#define KESTRO_SDK_BEACON_H

#include "kestro_sdk_records.h"

/* A beacon-download configuration (48 bytes; editable). */
typedef struct qbx_beacondownloadconfig_s {
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t loopid;       /* all ones: none */
  uint32_t ioterminalid; /* all ones: none */
  uint32_t type;
  uint32_t transponderid; /* transponder code */
  uint32_t transpondershortid;
  uint32_t resolution;
  uint32_t timeout;
  uint32_t offset;
  uint32_t duration;
  uint8_t input;
  uint8_t padding[3];
} qbx_beacondownloadconfig_t;

/* The state of one beacon download (72 bytes). */
typedef struct QBX_ALIGN8 qbx_beacondownloadstatus_s {
  int64_t createdtime;
  int64_t queuedtime;
  int64_t senttime;
  int64_t acknowledgedtime;
  uint32_t id;
  uint32_t transponderid; /* transponder code */
  uint32_t transpondershortid;
  uint32_t systemsetupid;
  uint32_t loopid;
  uint32_t reserved; /* carried as it comes */
  uint32_t triggerid;
  uint8_t status;
  uint8_t requestnr;
  uint8_t beaconcount;
  uint8_t beaconindex;
  uint8_t packetcount;
  uint8_t packetindex;
  uint8_t padding[6];
} qbx_beacondownloadstatus_t;

/* What started a beacon download (56 bytes). */
typedef struct QBX_ALIGN8 qbx_beacondownloadtrigger_s {
  int64_t utctime;
  int64_t timeofday;
  uint32_t id;
  uint32_t sourceid;
  uint32_t systemsetupid;
  uint32_t loopid;
  uint32_t ioterminalid;
  uint32_t transponderid; /* transponder code */
  uint32_t transpondershortid;
  uint32_t type;
  uint8_t input;
  uint8_t padding[7];
} qbx_beacondownloadtrigger_t;

/* A beacon log of a trigger (64 bytes); its beacon data come with it. */
typedef struct QBX_ALIGN8 qbx_beaconlog_s {
  int64_t utcbegintime;
  int64_t utcendtime;
  int64_t begintimeofday;
  int64_t endtimeofday;
  uint32_t id;
  uint32_t beaconid;
  uint32_t systemsetupid;
  uint32_t triggerid;
  uint32_t transponderid; /* transponder code */
  uint32_t transpondershortid;
  uint32_t resolution;
  uint8_t padding[4];
} qbx_beaconlog_t;

/* One beacon sample of a log (8 bytes). */
typedef struct qbx_beacondata_s {
  uint32_t utcoffset;
  uint8_t rssi; /* raw; QBX::BeaconDataRssiToDb gives dB */
  uint8_t padding[3];
} qbx_beacondata_t;

QBX_CHECK_SIZE(qbx_beacondownloadconfig_t, 48);
QBX_CHECK_ALIGN(qbx_beacondownloadconfig_t, 4);
QBX_CHECK_OFFSET(qbx_beacondownloadconfig_t, id, 0);
QBX_CHECK_OFFSET(qbx_beacondownloadconfig_t, systemsetupid, 4);
QBX_CHECK_OFFSET(qbx_beacondownloadconfig_t, loopid, 8);
QBX_CHECK_OFFSET(qbx_beacondownloadconfig_t, ioterminalid, 12);
QBX_CHECK_OFFSET(qbx_beacondownloadconfig_t, type, 16);
QBX_CHECK_OFFSET(qbx_beacondownloadconfig_t, transponderid, 20);
QBX_CHECK_OFFSET(qbx_beacondownloadconfig_t, transpondershortid, 24);
QBX_CHECK_OFFSET(qbx_beacondownloadconfig_t, resolution, 28);
QBX_CHECK_OFFSET(qbx_beacondownloadconfig_t, timeout, 32);
QBX_CHECK_OFFSET(qbx_beacondownloadconfig_t, offset, 36);
QBX_CHECK_OFFSET(qbx_beacondownloadconfig_t, duration, 40);
QBX_CHECK_OFFSET(qbx_beacondownloadconfig_t, input, 44);
QBX_CHECK_OFFSET(qbx_beacondownloadconfig_t, padding, 45);

QBX_CHECK_SIZE(qbx_beacondownloadstatus_t, 72);
QBX_CHECK_ALIGN(qbx_beacondownloadstatus_t, 8);
QBX_CHECK_OFFSET(qbx_beacondownloadstatus_t, createdtime, 0);
QBX_CHECK_OFFSET(qbx_beacondownloadstatus_t, queuedtime, 8);
QBX_CHECK_OFFSET(qbx_beacondownloadstatus_t, senttime, 16);
QBX_CHECK_OFFSET(qbx_beacondownloadstatus_t, acknowledgedtime, 24);
QBX_CHECK_OFFSET(qbx_beacondownloadstatus_t, id, 32);
QBX_CHECK_OFFSET(qbx_beacondownloadstatus_t, transponderid, 36);
QBX_CHECK_OFFSET(qbx_beacondownloadstatus_t, transpondershortid, 40);
QBX_CHECK_OFFSET(qbx_beacondownloadstatus_t, systemsetupid, 44);
QBX_CHECK_OFFSET(qbx_beacondownloadstatus_t, loopid, 48);
QBX_CHECK_OFFSET(qbx_beacondownloadstatus_t, reserved, 52);
QBX_CHECK_OFFSET(qbx_beacondownloadstatus_t, triggerid, 56);
QBX_CHECK_OFFSET(qbx_beacondownloadstatus_t, status, 60);
QBX_CHECK_OFFSET(qbx_beacondownloadstatus_t, requestnr, 61);
QBX_CHECK_OFFSET(qbx_beacondownloadstatus_t, beaconcount, 62);
QBX_CHECK_OFFSET(qbx_beacondownloadstatus_t, beaconindex, 63);
QBX_CHECK_OFFSET(qbx_beacondownloadstatus_t, packetcount, 64);
QBX_CHECK_OFFSET(qbx_beacondownloadstatus_t, packetindex, 65);
QBX_CHECK_OFFSET(qbx_beacondownloadstatus_t, padding, 66);

QBX_CHECK_SIZE(qbx_beacondownloadtrigger_t, 56);
QBX_CHECK_ALIGN(qbx_beacondownloadtrigger_t, 8);
QBX_CHECK_OFFSET(qbx_beacondownloadtrigger_t, utctime, 0);
QBX_CHECK_OFFSET(qbx_beacondownloadtrigger_t, timeofday, 8);
QBX_CHECK_OFFSET(qbx_beacondownloadtrigger_t, id, 16);
QBX_CHECK_OFFSET(qbx_beacondownloadtrigger_t, sourceid, 20);
QBX_CHECK_OFFSET(qbx_beacondownloadtrigger_t, systemsetupid, 24);
QBX_CHECK_OFFSET(qbx_beacondownloadtrigger_t, loopid, 28);
QBX_CHECK_OFFSET(qbx_beacondownloadtrigger_t, ioterminalid, 32);
QBX_CHECK_OFFSET(qbx_beacondownloadtrigger_t, transponderid, 36);
QBX_CHECK_OFFSET(qbx_beacondownloadtrigger_t, transpondershortid, 40);
QBX_CHECK_OFFSET(qbx_beacondownloadtrigger_t, type, 44);
QBX_CHECK_OFFSET(qbx_beacondownloadtrigger_t, input, 48);
QBX_CHECK_OFFSET(qbx_beacondownloadtrigger_t, padding, 49);

QBX_CHECK_SIZE(qbx_beaconlog_t, 64);
QBX_CHECK_ALIGN(qbx_beaconlog_t, 8);
QBX_CHECK_OFFSET(qbx_beaconlog_t, utcbegintime, 0);
QBX_CHECK_OFFSET(qbx_beaconlog_t, utcendtime, 8);
QBX_CHECK_OFFSET(qbx_beaconlog_t, begintimeofday, 16);
QBX_CHECK_OFFSET(qbx_beaconlog_t, endtimeofday, 24);
QBX_CHECK_OFFSET(qbx_beaconlog_t, id, 32);
QBX_CHECK_OFFSET(qbx_beaconlog_t, beaconid, 36);
QBX_CHECK_OFFSET(qbx_beaconlog_t, systemsetupid, 40);
QBX_CHECK_OFFSET(qbx_beaconlog_t, triggerid, 44);
QBX_CHECK_OFFSET(qbx_beaconlog_t, transponderid, 48);
QBX_CHECK_OFFSET(qbx_beaconlog_t, transpondershortid, 52);
QBX_CHECK_OFFSET(qbx_beaconlog_t, resolution, 56);
QBX_CHECK_OFFSET(qbx_beaconlog_t, padding, 60);

QBX_CHECK_SIZE(qbx_beacondata_t, 8);
QBX_CHECK_ALIGN(qbx_beacondata_t, 4);
QBX_CHECK_OFFSET(qbx_beacondata_t, utcoffset, 0);
QBX_CHECK_OFFSET(qbx_beacondata_t, rssi, 4);
QBX_CHECK_OFFSET(qbx_beacondata_t, padding, 5);

#endif /* KESTRO_SDK_BEACON_H */
