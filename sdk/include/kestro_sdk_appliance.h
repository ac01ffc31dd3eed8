/* Public records of appliances and of the appliance manager: the appliance
 * record of the appliance list, system setups with their pictures, time
 * zones and log items. Plain C; included by kestro_sdk.h.
 *
 * Each record is a plain struct with the appliance's own byte layout
 * (little-endian, every size and offset checked at compile time on both word
 * sizes). Texts end inside their fields. The C++ classes over these records
 * (QBX::CSystemSetup and its kin) are in kestro_sdk_appliance_classes.h. */
#ifndef KESTRO_SDK_APPLIANCE_H
#define KESTRO_SDK_APPLIANCE_H

#include "kestro_sdk_records.h"

/* One appliance of the appliance list, also what a connected client knows of
 * its own appliance (288 bytes). Texts end inside their fields. */
typedef struct QBX_ALIGN8 qbx_appliance_s {
  int64_t id;       /* appliance key: the 64-bit number in the service instance name */
  uint32_t address; /* IPv4 address, first octet in the lowest byte */
  uint32_t mod;     /* model number (discovery key "mod") */
  uint32_t bld;     /* build number (discovery key "bld") */
  uint32_t flags;   /* bit 0: the appliance's manager versions are exactly the library's */
  uint16_t port;    /* host byte order */
  char name[64];    /* full host name: host and domain */
  char hst[32];     /* host name (discovery key "hst") */
  char rel[32];     /* release text (discovery key "rel") */
  char sys[64];     /* system text (discovery key "sys") */
  char tim[64];     /* time text (discovery key "tim") */
  uint8_t reserved[6];
} qbx_appliance_t;

/* A system setup of the appliance manager (352 bytes). */
typedef struct QBX_ALIGN8 qbx_systemsetup_s {
  int64_t replayerutcstarttime;
  uint32_t replayerutcbegintime;
  uint32_t replayerutcendtime;
  uint32_t id;
  uint32_t flags; /* bit 0: this system setup is in use on the appliance */
  uint32_t statusflags;
  uint8_t syncpulseinput;
  uint8_t mode;
  uint8_t masterconnectionstate;
  char description[64];
  char kestroguid[64];
  char timezoneid[64]; /* name of a time zone */
  char masterhostname[64];
  char masterusername[32];
  char masterpassword[32];
  uint8_t reserved; /* zero in new records */
} qbx_systemsetup_t;

/* The picture of a system setup (8 bytes); its image bytes are reached
 * through the library's functions, not through the record. */
typedef struct qbx_systemsetuppicture_s {
  uint32_t systemsetupid;
  uint32_t format;
} qbx_systemsetuppicture_t;

/* A time zone: its name (64 bytes). */
typedef struct qbx_timezone_s {
  char name[64];
} qbx_timezone_t;

/* A log item of the appliance manager (336 bytes). */
typedef struct QBX_ALIGN8 qbx_log_s {
  int64_t utctime; /* microseconds */
  int64_t userfield;
  uint32_t id;
  uint32_t systemsetupid;
  uint16_t moduleid;
  uint8_t level; /* 0 ERROR, 1 WARN, 2 INFO, 3 DBG-1, 4 DBG-2, 5 DBG-3 */
  char label[50];
  char message[255];
  uint8_t reserved[4]; /* zero in new records */
} qbx_log_t;

QBX_CHECK_SIZE(qbx_appliance_t, 288);
QBX_CHECK_ALIGN(qbx_appliance_t, 8);
QBX_CHECK_OFFSET(qbx_appliance_t, id, 0);
QBX_CHECK_OFFSET(qbx_appliance_t, address, 8);
QBX_CHECK_OFFSET(qbx_appliance_t, mod, 12);
QBX_CHECK_OFFSET(qbx_appliance_t, bld, 16);
QBX_CHECK_OFFSET(qbx_appliance_t, flags, 20);
QBX_CHECK_OFFSET(qbx_appliance_t, port, 24);
QBX_CHECK_OFFSET(qbx_appliance_t, name, 26);
QBX_CHECK_OFFSET(qbx_appliance_t, hst, 90);
QBX_CHECK_OFFSET(qbx_appliance_t, rel, 122);
QBX_CHECK_OFFSET(qbx_appliance_t, sys, 154);
QBX_CHECK_OFFSET(qbx_appliance_t, tim, 218);
QBX_CHECK_OFFSET(qbx_appliance_t, reserved, 282);

QBX_CHECK_SIZE(qbx_systemsetup_t, 352);
QBX_CHECK_ALIGN(qbx_systemsetup_t, 8);
QBX_CHECK_OFFSET(qbx_systemsetup_t, replayerutcstarttime, 0);
QBX_CHECK_OFFSET(qbx_systemsetup_t, replayerutcbegintime, 8);
QBX_CHECK_OFFSET(qbx_systemsetup_t, replayerutcendtime, 12);
QBX_CHECK_OFFSET(qbx_systemsetup_t, id, 16);
QBX_CHECK_OFFSET(qbx_systemsetup_t, flags, 20);
QBX_CHECK_OFFSET(qbx_systemsetup_t, statusflags, 24);
QBX_CHECK_OFFSET(qbx_systemsetup_t, syncpulseinput, 28);
QBX_CHECK_OFFSET(qbx_systemsetup_t, mode, 29);
QBX_CHECK_OFFSET(qbx_systemsetup_t, masterconnectionstate, 30);
QBX_CHECK_OFFSET(qbx_systemsetup_t, description, 31);
QBX_CHECK_OFFSET(qbx_systemsetup_t, kestroguid, 95);
QBX_CHECK_OFFSET(qbx_systemsetup_t, timezoneid, 159);
QBX_CHECK_OFFSET(qbx_systemsetup_t, masterhostname, 223);
QBX_CHECK_OFFSET(qbx_systemsetup_t, masterusername, 287);
QBX_CHECK_OFFSET(qbx_systemsetup_t, masterpassword, 319);
QBX_CHECK_OFFSET(qbx_systemsetup_t, reserved, 351);

QBX_CHECK_SIZE(qbx_systemsetuppicture_t, 8);
QBX_CHECK_ALIGN(qbx_systemsetuppicture_t, 4);
QBX_CHECK_OFFSET(qbx_systemsetuppicture_t, systemsetupid, 0);
QBX_CHECK_OFFSET(qbx_systemsetuppicture_t, format, 4);

QBX_CHECK_SIZE(qbx_timezone_t, 64);
QBX_CHECK_ALIGN(qbx_timezone_t, 1);
QBX_CHECK_OFFSET(qbx_timezone_t, name, 0);

QBX_CHECK_SIZE(qbx_log_t, 336);
QBX_CHECK_ALIGN(qbx_log_t, 8);
QBX_CHECK_OFFSET(qbx_log_t, utctime, 0);
QBX_CHECK_OFFSET(qbx_log_t, userfield, 8);
QBX_CHECK_OFFSET(qbx_log_t, id, 16);
QBX_CHECK_OFFSET(qbx_log_t, systemsetupid, 20);
QBX_CHECK_OFFSET(qbx_log_t, moduleid, 24);
QBX_CHECK_OFFSET(qbx_log_t, level, 26);
QBX_CHECK_OFFSET(qbx_log_t, label, 27);
QBX_CHECK_OFFSET(qbx_log_t, message, 77);
QBX_CHECK_OFFSET(qbx_log_t, reserved, 332);

#endif /* KESTRO_SDK_APPLIANCE_H */
