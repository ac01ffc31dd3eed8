/* Public records of the decoder manager: decoders, I/O terminals, loops,
 * transponders and transponder groups (setup data), and the event data of
 * an event-data handle: passings, first contacts, manual events, 2-way
 * messages, aux events, and the statuses of aux inputs, drivers, loops,
 * transponders and decoders. Plain C; included by kestro_sdk.h.
 *
 * Each record is a plain struct with the appliance's own byte layout:
 * little-endian, natural alignment, every size and offset checked at compile
 * time on both word sizes. Field names are the keys of the records' JSON
 * forms. Ids and other u32 values use all ones for none; times are signed
 * 64-bit microseconds, INT64_MAX for none or open. A UTC offset is a signed
 * byte of quarter hours inside a flags word, and a record's "timeofday" is
 * its UTC time plus that offset (the library fills it in on receipt). The
 * C++ classes over these records (QBX::CPassing and its kin) are in
 * kestro_sdk_decoder_classes.h. */
#ifndef KESTRO_SDK_DECODER_H
#define KESTRO_SDK_DECODER_H

#include "kestro_sdk_records.h"

/* A decoder (128 bytes; read-only). */
typedef struct QBX_ALIGN8 qbx_decoder_s {
  int64_t id;
  uint32_t systemsetupid;
  uint32_t loopid;       /* all ones: none */
  uint32_t ioterminalid; /* all ones: none */
  uint32_t type;
  uint32_t version;
  uint32_t connectionip;
  uint32_t ipaddress;
  uint32_t networkmask;
  uint32_t ntpserver;
  uint32_t flags;    /* bits 0-2: connection state, 2 or more online */
  int32_t latitude;  /* 1e-7 degree */
  int32_t longitude; /* 1e-7 degree */
  uint16_t squelch;  /* signed, hundredths */
  uint16_t gatetime;
  uint16_t connectionport;
  uint16_t toggle1period;
  uint16_t toggle2period;
  uint16_t inputholdoff[8]; /* "input0holdoff" to "input7holdoff" */
  uint8_t startofsecond;
  uint8_t syncmethod;
  uint8_t ioflags[8]; /* "io0flags" to "io7flags": two 4-bit values each */
  uint8_t bits;       /* four one-bit values, bits 0-3 */
  char name[32];
  uint8_t nibbles[2]; /* four 4-bit values, low nibble first */
  uint8_t reserved;
} qbx_decoder_t;

/* An I/O terminal (112 bytes). */
typedef struct qbx_ioterminal_s {
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t order;
  uint32_t flags;
  uint32_t statusflags;
  uint32_t xpos;
  uint32_t ypos;
  int32_t latitude;  /* 1e-7 degree */
  int32_t longitude; /* 1e-7 degree */
  uint8_t syncmethod;
  char name[16];
  char description[56];
  uint8_t reserved[3];
} qbx_ioterminal_t;

/* A detection loop (120 bytes). */
typedef struct qbx_loop_s {
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t twowayid; /* 0 to 63 */
  uint32_t order;
  uint32_t flags;
  uint32_t statusflags;
  uint32_t xpos;
  uint32_t ypos;
  int32_t latitude0; /* 1e-7 degree, as the other three */
  int32_t latitude1;
  int32_t longitude0;
  int32_t longitude1;
  uint8_t syncmethod;
  char name[16];
  char description[52];
  uint8_t reserved[3];
} qbx_loop_t;

/* A transponder (40 bytes). */
typedef struct qbx_transponder_s {
  uint32_t id; /* transponder code */
  uint32_t systemsetupid;
  uint32_t shortid; /* all ones: none */
  uint32_t groupid;
  uint32_t flags;
  uint32_t lastactivitydate; /* days; all ones: none */
  char label[16];
} qbx_transponder_t;

/* A transponder group (80 bytes). */
typedef struct qbx_transpondergroup_s {
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t flags;
  char name[16];
  char description[48];
  uint32_t reserved; /* carried as it comes */
} qbx_transpondergroup_t;

/* A passing of a transponder over a loop (48 bytes). */
typedef struct QBX_ALIGN8 qbx_passing_s {
  int64_t utctime;
  int64_t timeofday;
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t loopid;
  uint32_t transponderid; /* transponder code */
  uint32_t transpondershortid;
  uint32_t flags;     /* bits 16-23: UTC offset; bits 24-27: transponder type */
  uint32_t userflags; /* four bytes */
  int16_t strength;   /* hundredths */
  uint16_t hits;
} qbx_passing_t;

/* A manual event (40 bytes). */
typedef struct QBX_ALIGN8 qbx_manualevent_s {
  int64_t utctime;
  int64_t timeofday;
  int64_t userdata; /* the application's 64-bit value */
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t flags;     /* bits 16-23: UTC offset */
  uint32_t userflags; /* four bytes */
} qbx_manualevent_t;

/* A 2-way message to a transponder (64 bytes). */
typedef struct QBX_ALIGN8 qbx_twowaymessage_s {
  int64_t utctime;
  int64_t timeofday;
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t requestid;
  uint32_t transponderid;
  uint32_t transpondershortid;
  uint32_t flags; /* bits 8-11: transponder type; bits 24-31: UTC offset */
  uint32_t loopid;
  int16_t value; /* a signed value in hundredths */
  uint8_t reserved46[2];
  uint16_t timetoexpire;
  uint8_t canframe[12]; /* CAN word big-endian at 0 and 1, data bytes from 2 */
  uint8_t reserved62[2];
} qbx_twowaymessage_t;

/* An auxiliary event of a decoder (40 bytes). */
typedef struct QBX_ALIGN8 qbx_auxevent_s {
  int64_t decoderid;
  int64_t utctime;
  int64_t timeofday;
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t ioterminalid; /* all ones: the event has no I/O terminal */
  uint32_t flags;        /* bits 16-23: UTC offset */
} qbx_auxevent_t;

/* The status of the auxiliary inputs and outputs of an I/O terminal
 * (56 bytes). */
typedef struct QBX_ALIGN8 qbx_auxstatus_s {
  int64_t decoderid;
  int64_t utctime;
  int64_t timeofday;
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t ioterminalid;
  uint32_t flags;      /* bits 16-23: UTC offset */
  uint32_t analog_in;  /* four 8-bit channels, channel n in byte n */
  uint32_t analog_out; /* four 8-bit channels */
  uint32_t output;     /* eight 4-bit outputs, output n in bits 4n to 4n+3 */
  uint8_t input;       /* eight 1-bit inputs */
  uint8_t reserved[3];
} qbx_auxstatus_t;

/* The assignment of a driver to a transponder (40 bytes). */
typedef struct QBX_ALIGN8 qbx_driverinfo_s {
  int64_t utcbegintime;
  int64_t utcendtime; /* INT64_MAX while the assignment lasts */
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t flags; /* bits 8-15: UTC offset */
  uint32_t transponderid;
  uint32_t driverid;
  uint8_t reserved[4];
} qbx_driverinfo_t;

/* The status of a loop (40 bytes). */
typedef struct QBX_ALIGN8 qbx_loopstatus_s {
  int64_t utctime;
  int64_t timeofday;
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t loopid;
  int16_t trigger_strength;    /* hundredths; 0xFFFF as u16: none */
  int16_t trigger_temperature; /* tenths of a degree; 0xFFFF as u16: none */
  uint16_t flags;              /* bits 8-15: UTC offset */
  uint8_t noise_twoway;        /* steps of -0.5 dB; 255: none */
  uint8_t noise_orbin;         /* steps of -0.5 dB; 255: none */
  uint8_t reserved[4];
} qbx_loopstatus_t;

/* The status of a transponder (48 bytes). */
typedef struct QBX_ALIGN8 qbx_transponderstatus_s {
  int64_t utctime;
  int64_t timeofday;
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t loopid;
  uint32_t transponderid;
  uint32_t transpondershortid;
  uint32_t flags; /* bits 24-31: UTC offset */
  uint16_t batteryinfo;
  uint8_t batteryvoltage; /* tenths of a volt */
  uint8_t noise;
  uint8_t strength;
  uint8_t temperature; /* degrees */
  uint8_t voltage;     /* tenths of a volt */
  uint8_t version;
} qbx_transponderstatus_t;

/* The status of a decoder (48 bytes). */
typedef struct QBX_ALIGN8 qbx_decoderstatus_s {
  int64_t decoderid;
  int64_t utctime;
  int64_t timeofday;
  uint32_t id;
  uint32_t systemsetupid;
  uint32_t loopid;
  uint32_t ioterminalid;
  uint16_t flags;       /* bits 8-15: UTC offset */
  int8_t temperature;   /* degrees */
  uint8_t gps;          /* bit 1 a flag, bits 2-7 a number */
  uint8_t voltage;      /* tenths of a volt */
  uint8_t noise_twoway; /* steps of -0.5 dB; 255: none */
  uint8_t noise_orbin;  /* steps of -0.5 dB; 255: none */
  uint8_t reserved;
} qbx_decoderstatus_t;

/* The first contact of a transponder with a loop (40 bytes). */
typedef struct QBX_ALIGN8 qbx_passingfirstcontact_s {
  int64_t utctime;
  int64_t timeofday;
  uint32_t systemsetupid;
  uint32_t loopid;
  uint32_t transponderid;
  uint32_t transpondershortid;
  uint32_t flags; /* bits 0-3: transponder type; bits 16-23: UTC offset */
  uint8_t reserved[4];
} qbx_passingfirstcontact_t;

QBX_CHECK_SIZE(qbx_decoder_t, 128);
QBX_CHECK_ALIGN(qbx_decoder_t, 8);
QBX_CHECK_OFFSET(qbx_decoder_t, id, 0);
QBX_CHECK_OFFSET(qbx_decoder_t, systemsetupid, 8);
QBX_CHECK_OFFSET(qbx_decoder_t, loopid, 12);
QBX_CHECK_OFFSET(qbx_decoder_t, ioterminalid, 16);
QBX_CHECK_OFFSET(qbx_decoder_t, type, 20);
QBX_CHECK_OFFSET(qbx_decoder_t, version, 24);
QBX_CHECK_OFFSET(qbx_decoder_t, connectionip, 28);
QBX_CHECK_OFFSET(qbx_decoder_t, ipaddress, 32);
QBX_CHECK_OFFSET(qbx_decoder_t, networkmask, 36);
QBX_CHECK_OFFSET(qbx_decoder_t, ntpserver, 40);
QBX_CHECK_OFFSET(qbx_decoder_t, flags, 44);
QBX_CHECK_OFFSET(qbx_decoder_t, latitude, 48);
QBX_CHECK_OFFSET(qbx_decoder_t, longitude, 52);
QBX_CHECK_OFFSET(qbx_decoder_t, squelch, 56);
QBX_CHECK_OFFSET(qbx_decoder_t, gatetime, 58);
QBX_CHECK_OFFSET(qbx_decoder_t, connectionport, 60);
QBX_CHECK_OFFSET(qbx_decoder_t, toggle1period, 62);
QBX_CHECK_OFFSET(qbx_decoder_t, toggle2period, 64);
QBX_CHECK_OFFSET(qbx_decoder_t, inputholdoff, 66);
QBX_CHECK_OFFSET(qbx_decoder_t, startofsecond, 82);
QBX_CHECK_OFFSET(qbx_decoder_t, syncmethod, 83);
QBX_CHECK_OFFSET(qbx_decoder_t, ioflags, 84);
QBX_CHECK_OFFSET(qbx_decoder_t, bits, 92);
QBX_CHECK_OFFSET(qbx_decoder_t, name, 93);
QBX_CHECK_OFFSET(qbx_decoder_t, nibbles, 125);
QBX_CHECK_OFFSET(qbx_decoder_t, reserved, 127);

QBX_CHECK_SIZE(qbx_ioterminal_t, 112);
QBX_CHECK_ALIGN(qbx_ioterminal_t, 4);
QBX_CHECK_OFFSET(qbx_ioterminal_t, id, 0);
QBX_CHECK_OFFSET(qbx_ioterminal_t, systemsetupid, 4);
QBX_CHECK_OFFSET(qbx_ioterminal_t, order, 8);
QBX_CHECK_OFFSET(qbx_ioterminal_t, flags, 12);
QBX_CHECK_OFFSET(qbx_ioterminal_t, statusflags, 16);
QBX_CHECK_OFFSET(qbx_ioterminal_t, xpos, 20);
QBX_CHECK_OFFSET(qbx_ioterminal_t, ypos, 24);
QBX_CHECK_OFFSET(qbx_ioterminal_t, latitude, 28);
QBX_CHECK_OFFSET(qbx_ioterminal_t, longitude, 32);
QBX_CHECK_OFFSET(qbx_ioterminal_t, syncmethod, 36);
QBX_CHECK_OFFSET(qbx_ioterminal_t, name, 37);
QBX_CHECK_OFFSET(qbx_ioterminal_t, description, 53);
QBX_CHECK_OFFSET(qbx_ioterminal_t, reserved, 109);

QBX_CHECK_SIZE(qbx_loop_t, 120);
QBX_CHECK_ALIGN(qbx_loop_t, 4);
QBX_CHECK_OFFSET(qbx_loop_t, id, 0);
QBX_CHECK_OFFSET(qbx_loop_t, systemsetupid, 4);
QBX_CHECK_OFFSET(qbx_loop_t, twowayid, 8);
QBX_CHECK_OFFSET(qbx_loop_t, order, 12);
QBX_CHECK_OFFSET(qbx_loop_t, flags, 16);
QBX_CHECK_OFFSET(qbx_loop_t, statusflags, 20);
QBX_CHECK_OFFSET(qbx_loop_t, xpos, 24);
QBX_CHECK_OFFSET(qbx_loop_t, ypos, 28);
QBX_CHECK_OFFSET(qbx_loop_t, latitude0, 32);
QBX_CHECK_OFFSET(qbx_loop_t, latitude1, 36);
QBX_CHECK_OFFSET(qbx_loop_t, longitude0, 40);
QBX_CHECK_OFFSET(qbx_loop_t, longitude1, 44);
QBX_CHECK_OFFSET(qbx_loop_t, syncmethod, 48);
QBX_CHECK_OFFSET(qbx_loop_t, name, 49);
QBX_CHECK_OFFSET(qbx_loop_t, description, 65);
QBX_CHECK_OFFSET(qbx_loop_t, reserved, 117);

QBX_CHECK_SIZE(qbx_transponder_t, 40);
QBX_CHECK_ALIGN(qbx_transponder_t, 4);
QBX_CHECK_OFFSET(qbx_transponder_t, id, 0);
QBX_CHECK_OFFSET(qbx_transponder_t, systemsetupid, 4);
QBX_CHECK_OFFSET(qbx_transponder_t, shortid, 8);
QBX_CHECK_OFFSET(qbx_transponder_t, groupid, 12);
QBX_CHECK_OFFSET(qbx_transponder_t, flags, 16);
QBX_CHECK_OFFSET(qbx_transponder_t, lastactivitydate, 20);
QBX_CHECK_OFFSET(qbx_transponder_t, label, 24);

QBX_CHECK_SIZE(qbx_transpondergroup_t, 80);
QBX_CHECK_ALIGN(qbx_transpondergroup_t, 4);
QBX_CHECK_OFFSET(qbx_transpondergroup_t, id, 0);
QBX_CHECK_OFFSET(qbx_transpondergroup_t, systemsetupid, 4);
QBX_CHECK_OFFSET(qbx_transpondergroup_t, flags, 8);
QBX_CHECK_OFFSET(qbx_transpondergroup_t, name, 12);
QBX_CHECK_OFFSET(qbx_transpondergroup_t, description, 28);
QBX_CHECK_OFFSET(qbx_transpondergroup_t, reserved, 76);

QBX_CHECK_SIZE(qbx_passing_t, 48);
QBX_CHECK_ALIGN(qbx_passing_t, 8);
QBX_CHECK_OFFSET(qbx_passing_t, utctime, 0);
QBX_CHECK_OFFSET(qbx_passing_t, timeofday, 8);
QBX_CHECK_OFFSET(qbx_passing_t, id, 16);
QBX_CHECK_OFFSET(qbx_passing_t, systemsetupid, 20);
QBX_CHECK_OFFSET(qbx_passing_t, loopid, 24);
QBX_CHECK_OFFSET(qbx_passing_t, transponderid, 28);
QBX_CHECK_OFFSET(qbx_passing_t, transpondershortid, 32);
QBX_CHECK_OFFSET(qbx_passing_t, flags, 36);
QBX_CHECK_OFFSET(qbx_passing_t, userflags, 40);
QBX_CHECK_OFFSET(qbx_passing_t, strength, 44);
QBX_CHECK_OFFSET(qbx_passing_t, hits, 46);

QBX_CHECK_SIZE(qbx_manualevent_t, 40);
QBX_CHECK_ALIGN(qbx_manualevent_t, 8);
QBX_CHECK_OFFSET(qbx_manualevent_t, utctime, 0);
QBX_CHECK_OFFSET(qbx_manualevent_t, timeofday, 8);
QBX_CHECK_OFFSET(qbx_manualevent_t, userdata, 16);
QBX_CHECK_OFFSET(qbx_manualevent_t, id, 24);
QBX_CHECK_OFFSET(qbx_manualevent_t, systemsetupid, 28);
QBX_CHECK_OFFSET(qbx_manualevent_t, flags, 32);
QBX_CHECK_OFFSET(qbx_manualevent_t, userflags, 36);

QBX_CHECK_SIZE(qbx_twowaymessage_t, 64);
QBX_CHECK_ALIGN(qbx_twowaymessage_t, 8);
QBX_CHECK_OFFSET(qbx_twowaymessage_t, utctime, 0);
QBX_CHECK_OFFSET(qbx_twowaymessage_t, timeofday, 8);
QBX_CHECK_OFFSET(qbx_twowaymessage_t, id, 16);
QBX_CHECK_OFFSET(qbx_twowaymessage_t, systemsetupid, 20);
QBX_CHECK_OFFSET(qbx_twowaymessage_t, requestid, 24);
QBX_CHECK_OFFSET(qbx_twowaymessage_t, transponderid, 28);
QBX_CHECK_OFFSET(qbx_twowaymessage_t, transpondershortid, 32);
QBX_CHECK_OFFSET(qbx_twowaymessage_t, flags, 36);
QBX_CHECK_OFFSET(qbx_twowaymessage_t, loopid, 40);
QBX_CHECK_OFFSET(qbx_twowaymessage_t, value, 44);
QBX_CHECK_OFFSET(qbx_twowaymessage_t, reserved46, 46);
QBX_CHECK_OFFSET(qbx_twowaymessage_t, timetoexpire, 48);
QBX_CHECK_OFFSET(qbx_twowaymessage_t, canframe, 50);
QBX_CHECK_OFFSET(qbx_twowaymessage_t, reserved62, 62);

QBX_CHECK_SIZE(qbx_auxevent_t, 40);
QBX_CHECK_ALIGN(qbx_auxevent_t, 8);
QBX_CHECK_OFFSET(qbx_auxevent_t, decoderid, 0);
QBX_CHECK_OFFSET(qbx_auxevent_t, utctime, 8);
QBX_CHECK_OFFSET(qbx_auxevent_t, timeofday, 16);
QBX_CHECK_OFFSET(qbx_auxevent_t, id, 24);
QBX_CHECK_OFFSET(qbx_auxevent_t, systemsetupid, 28);
QBX_CHECK_OFFSET(qbx_auxevent_t, ioterminalid, 32);
QBX_CHECK_OFFSET(qbx_auxevent_t, flags, 36);

QBX_CHECK_SIZE(qbx_auxstatus_t, 56);
QBX_CHECK_ALIGN(qbx_auxstatus_t, 8);
QBX_CHECK_OFFSET(qbx_auxstatus_t, decoderid, 0);
QBX_CHECK_OFFSET(qbx_auxstatus_t, utctime, 8);
QBX_CHECK_OFFSET(qbx_auxstatus_t, timeofday, 16);
QBX_CHECK_OFFSET(qbx_auxstatus_t, id, 24);
QBX_CHECK_OFFSET(qbx_auxstatus_t, systemsetupid, 28);
QBX_CHECK_OFFSET(qbx_auxstatus_t, ioterminalid, 32);
QBX_CHECK_OFFSET(qbx_auxstatus_t, flags, 36);
QBX_CHECK_OFFSET(qbx_auxstatus_t, analog_in, 40);
QBX_CHECK_OFFSET(qbx_auxstatus_t, analog_out, 44);
QBX_CHECK_OFFSET(qbx_auxstatus_t, output, 48);
QBX_CHECK_OFFSET(qbx_auxstatus_t, input, 52);
QBX_CHECK_OFFSET(qbx_auxstatus_t, reserved, 53);

QBX_CHECK_SIZE(qbx_driverinfo_t, 40);
QBX_CHECK_ALIGN(qbx_driverinfo_t, 8);
QBX_CHECK_OFFSET(qbx_driverinfo_t, utcbegintime, 0);
QBX_CHECK_OFFSET(qbx_driverinfo_t, utcendtime, 8);
QBX_CHECK_OFFSET(qbx_driverinfo_t, id, 16);
QBX_CHECK_OFFSET(qbx_driverinfo_t, systemsetupid, 20);
QBX_CHECK_OFFSET(qbx_driverinfo_t, flags, 24);
QBX_CHECK_OFFSET(qbx_driverinfo_t, transponderid, 28);
QBX_CHECK_OFFSET(qbx_driverinfo_t, driverid, 32);
QBX_CHECK_OFFSET(qbx_driverinfo_t, reserved, 36);

QBX_CHECK_SIZE(qbx_loopstatus_t, 40);
QBX_CHECK_ALIGN(qbx_loopstatus_t, 8);
QBX_CHECK_OFFSET(qbx_loopstatus_t, utctime, 0);
QBX_CHECK_OFFSET(qbx_loopstatus_t, timeofday, 8);
QBX_CHECK_OFFSET(qbx_loopstatus_t, id, 16);
QBX_CHECK_OFFSET(qbx_loopstatus_t, systemsetupid, 20);
QBX_CHECK_OFFSET(qbx_loopstatus_t, loopid, 24);
QBX_CHECK_OFFSET(qbx_loopstatus_t, trigger_strength, 28);
QBX_CHECK_OFFSET(qbx_loopstatus_t, trigger_temperature, 30);
QBX_CHECK_OFFSET(qbx_loopstatus_t, flags, 32);
QBX_CHECK_OFFSET(qbx_loopstatus_t, noise_twoway, 34);
QBX_CHECK_OFFSET(qbx_loopstatus_t, noise_orbin, 35);
QBX_CHECK_OFFSET(qbx_loopstatus_t, reserved, 36);

QBX_CHECK_SIZE(qbx_transponderstatus_t, 48);
QBX_CHECK_ALIGN(qbx_transponderstatus_t, 8);
QBX_CHECK_OFFSET(qbx_transponderstatus_t, utctime, 0);
QBX_CHECK_OFFSET(qbx_transponderstatus_t, timeofday, 8);
QBX_CHECK_OFFSET(qbx_transponderstatus_t, id, 16);
QBX_CHECK_OFFSET(qbx_transponderstatus_t, systemsetupid, 20);
QBX_CHECK_OFFSET(qbx_transponderstatus_t, loopid, 24);
QBX_CHECK_OFFSET(qbx_transponderstatus_t, transponderid, 28);
QBX_CHECK_OFFSET(qbx_transponderstatus_t, transpondershortid, 32);
QBX_CHECK_OFFSET(qbx_transponderstatus_t, flags, 36);
QBX_CHECK_OFFSET(qbx_transponderstatus_t, batteryinfo, 40);
QBX_CHECK_OFFSET(qbx_transponderstatus_t, batteryvoltage, 42);
QBX_CHECK_OFFSET(qbx_transponderstatus_t, noise, 43);
QBX_CHECK_OFFSET(qbx_transponderstatus_t, strength, 44);
QBX_CHECK_OFFSET(qbx_transponderstatus_t, temperature, 45);
QBX_CHECK_OFFSET(qbx_transponderstatus_t, voltage, 46);
QBX_CHECK_OFFSET(qbx_transponderstatus_t, version, 47);

QBX_CHECK_SIZE(qbx_decoderstatus_t, 48);
QBX_CHECK_ALIGN(qbx_decoderstatus_t, 8);
QBX_CHECK_OFFSET(qbx_decoderstatus_t, decoderid, 0);
QBX_CHECK_OFFSET(qbx_decoderstatus_t, utctime, 8);
QBX_CHECK_OFFSET(qbx_decoderstatus_t, timeofday, 16);
QBX_CHECK_OFFSET(qbx_decoderstatus_t, id, 24);
QBX_CHECK_OFFSET(qbx_decoderstatus_t, systemsetupid, 28);
QBX_CHECK_OFFSET(qbx_decoderstatus_t, loopid, 32);
QBX_CHECK_OFFSET(qbx_decoderstatus_t, ioterminalid, 36);
QBX_CHECK_OFFSET(qbx_decoderstatus_t, flags, 40);
QBX_CHECK_OFFSET(qbx_decoderstatus_t, temperature, 42);
QBX_CHECK_OFFSET(qbx_decoderstatus_t, gps, 43);
QBX_CHECK_OFFSET(qbx_decoderstatus_t, voltage, 44);
QBX_CHECK_OFFSET(qbx_decoderstatus_t, noise_twoway, 45);
QBX_CHECK_OFFSET(qbx_decoderstatus_t, noise_orbin, 46);
QBX_CHECK_OFFSET(qbx_decoderstatus_t, reserved, 47);

QBX_CHECK_SIZE(qbx_passingfirstcontact_t, 40);
QBX_CHECK_ALIGN(qbx_passingfirstcontact_t, 8);
QBX_CHECK_OFFSET(qbx_passingfirstcontact_t, utctime, 0);
QBX_CHECK_OFFSET(qbx_passingfirstcontact_t, timeofday, 8);
QBX_CHECK_OFFSET(qbx_passingfirstcontact_t, systemsetupid, 16);
QBX_CHECK_OFFSET(qbx_passingfirstcontact_t, loopid, 20);
QBX_CHECK_OFFSET(qbx_passingfirstcontact_t, transponderid, 24);
QBX_CHECK_OFFSET(qbx_passingfirstcontact_t, transpondershortid, 28);
QBX_CHECK_OFFSET(qbx_passingfirstcontact_t, flags, 32);
QBX_CHECK_OFFSET(qbx_passingfirstcontact_t, reserved, 36);

#endif /* KESTRO_SDK_DECODER_H */
