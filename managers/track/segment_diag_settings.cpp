#include "managers/track/segment_diag_settings.h"

#include <cstddef>

// The reader takes every field but "id".
const CRecordField CTMSegmentDiagSettingsRow::kFields[7] = {
    {"id", 0x1, offsetof(qbx_segmentdiagsettings_t, id), CRecordField::kU32, CRecordField::kWriteOnly},
    {"systemsetupid", 0x2, offsetof(qbx_segmentdiagsettings_t, systemsetupid), CRecordField::kU32},
    {"segmentid", 0x4, offsetof(qbx_segmentdiagsettings_t, segmentid), CRecordField::kU32},
    {"transpondergroupid", 0x8, offsetof(qbx_segmentdiagsettings_t, transpondergroupid), CRecordField::kU32},
    {"flags", 0x10, offsetof(qbx_segmentdiagsettings_t, flags), CRecordField::kU32},
    {"minimumduration", 0x20, offsetof(qbx_segmentdiagsettings_t, minimumduration), CRecordField::kI64},
    {"maximumduration", 0x40, offsetof(qbx_segmentdiagsettings_t, maximumduration), CRecordField::kI64},
};
