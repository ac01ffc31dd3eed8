// The beacon manager's fixed-record kinds, each its public record
// (kestro_sdk_beacon.h) with the binary form of a list entry (u32
// system-setup id, u32 id, the record; on reading the list's two ids win
// over the copies inside the record) and its parameter form (JSON):
//   CBMBeaconDownloadConfig        a beacon-download configuration (editable;
//                                  its keys follow the field mask);
//   CBMModifyBeaconDownloadConfig  the editable copy the application fills in
//                                  through its modify handle;
//   CBMBeaconDownloadStatus        the state of one beacon download;
//   CBMBeaconDownloadTrigger       what started a beacon download.
// A new object carries the defaults of its record (all ones for ids, the
// largest time for times, 255 for types and inputs, zero padding).
//
// An object belongs to its container (cached or pending); application
// thread only.
#pragma once

#include <cstdint>

#include "kestro_sdk_beacon_classes.h"
#include "managers/record_object.h"

class CBMBeaconDownloadConfig : public CRecordObject<QBX::CBeaconDownloadConfig, qbx_beacondownloadconfig_t, -1> {
 public:
  // The field-mask bits of the parameter form.
  enum : uint64_t {
    kFieldId = 0x1,
    kFieldTransponderId = 0x2,
    kFieldTransponderShortId = 0x4,
    kFieldType = 0x8,
    kFieldResolution = 0x10,
    kFieldOffset = 0x20,
    kFieldDuration = 0x40,
    kFieldTimeout = 0x80,
    kFieldSystemSetupId = 0x100,
    kFieldLoopId = 0x200,
    kFieldIOTerminalId = 0x400,
    kFieldInput = 0x800,
  };

  CBMBeaconDownloadConfig(uint32_t system_setup_id, uint32_t id);

  // Writing puts the keys of the mask ("id" only for an id other than all
  // ones); reading takes every key present but "systemsetupid".
  void SerializeParameters(CParameters& parameters, bool read) override;
};

class CBMModifyBeaconDownloadConfig : public CModifyRecord<QBX::CModifyBeaconDownloadConfig, CBMBeaconDownloadConfig> {
 public:
  CBMModifyBeaconDownloadConfig() : CModifyRecord(0xFFFFFFFFu, 0xFFFFFFFFu) {}
  // The whole record of the source, its ids and padding included.
  explicit CBMModifyBeaconDownloadConfig(const CBMBeaconDownloadConfig& source)
      : CModifyRecord(0xFFFFFFFFu, 0xFFFFFFFFu, source) {}
};

class CBMBeaconDownloadStatus : public CRecordObject<QBX::CBeaconDownloadStatus, qbx_beacondownloadstatus_t, -1> {
 public:
  CBMBeaconDownloadStatus(uint32_t system_setup_id, uint32_t id);

  // Writing puts every key; reading takes every key present but
  // "systemsetupid". The reserved word has no key.
  void SerializeParameters(CParameters& parameters, bool read) override;
};

class CBMBeaconDownloadTrigger : public CRecordObject<QBX::CBeaconDownloadTrigger, qbx_beacondownloadtrigger_t, -1> {
 public:
  CBMBeaconDownloadTrigger(uint32_t system_setup_id, uint32_t id);

  // Writing puts every key; reading takes every key present but
  // "systemsetupid".
  void SerializeParameters(CParameters& parameters, bool read) override;
};
