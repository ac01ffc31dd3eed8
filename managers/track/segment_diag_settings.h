// CTMSegmentDiagSettings: the diagnostic settings of a segment for a
// transponder group (minimum and maximum duration, flags), on CTMRecord
// (track_record.h); CTMModifySegmentDiagSettings: its editable copy. The
// library only carries the values.
//
// An object belongs to its container (cached or pending); application
// thread only.
#pragma once

#include <cstdint>

#include "kestro_sdk_track_classes.h"
#include "managers/track/track_record.h"

struct CTMSegmentDiagSettingsRow {
  static constexpr const char* kTypeName = "segmentdiagsettings";
  static constexpr uint64_t kTailBit = 0x80;
  static const CRecordField kFields[7];
  static void SetDefaults(qbx_segmentdiagsettings_t&) {}
};

class CTMSegmentDiagSettings
    : public CTMRecord<QBX::CSegmentDiagSettings, qbx_segmentdiagsettings_t, CTMSegmentDiagSettingsRow> {
 public:
  using CTMRecord::CTMRecord;
};

class CTMModifySegmentDiagSettings final
    : public CModifySetupRecord<QBX::CModifySegmentDiagSettings, CTMSegmentDiagSettings> {
 public:
  using CModifySetupRecord::CModifySetupRecord;
};
