// The parameter (JSON) form of a fixed-layout decoder-manager record,
// written once as a table: one row per key with its field-mask bit, its
// offset in the record and its width. A writer puts a key only when its bit
// is set in the set's field mask; a reader takes every key that is present,
// whatever the mask, and leaves the fields of absent keys as they were.
//
// Numbers are written as the appliance writes them: u32 "%u", i64 decimal,
// u16 and u8 (also signed fields of those widths) as unsigned numbers. A row
// of kind kTransponderCode is written as a u32 and skipped by the reader:
// its text form depends on a transponder type that the record's kind knows.
// A row with the bit kAlways is written whatever the mask; a row marked
// kWriteOnly is skipped by the reader.
//
// Stateless; the caller owns the record and the set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/parameters.h"

struct CRecordField {
  enum Kind : uint8_t { kU8, kU16, kU32, kI64, kTransponderCode };
  enum Use : uint8_t { kReadWrite, kWriteOnly };
  static constexpr uint64_t kAlways = 0;
  const char* key;
  uint64_t bit;
  uint16_t offset;
  Kind kind;
  Use use = kReadWrite;
};

template <size_t N>
void WriteRecordFields(CParameters& parameters, const void* record, const CRecordField (&fields)[N]) {
  const uint8_t* base = static_cast<const uint8_t*>(record);
  uint64_t mask = parameters.GetFieldMask();
  for (const CRecordField& f : fields) {
    if (f.bit != CRecordField::kAlways && !(mask & f.bit)) continue;
    switch (f.kind) {
      case CRecordField::kU8:
        parameters.SetUInt8(f.key, base[f.offset]);
        break;
      case CRecordField::kU16: {
        uint16_t v;
        memcpy(&v, base + f.offset, sizeof(v));
        parameters.SetUInt16(f.key, v);
        break;
      }
      case CRecordField::kU32:
      case CRecordField::kTransponderCode: {
        uint32_t v;
        memcpy(&v, base + f.offset, sizeof(v));
        parameters.SetUInt(f.key, v);
        break;
      }
      case CRecordField::kI64: {
        int64_t v;
        memcpy(&v, base + f.offset, sizeof(v));
        parameters.SetInt64(f.key, v);
        break;
      }
    }
  }
}

template <size_t N>
void ReadRecordFields(const CParameters& parameters, void* record, const CRecordField (&fields)[N]) {
  uint8_t* base = static_cast<uint8_t*>(record);
  for (const CRecordField& f : fields) {
    if (f.use == CRecordField::kWriteOnly) continue;
    switch (f.kind) {
      case CRecordField::kU8:
        parameters.GetUInt8(f.key, base[f.offset]);
        break;
      case CRecordField::kU16: {
        uint16_t v;
        memcpy(&v, base + f.offset, sizeof(v));
        if (parameters.GetUInt16(f.key, v)) memcpy(base + f.offset, &v, sizeof(v));
        break;
      }
      case CRecordField::kU32: {
        uint32_t v;
        memcpy(&v, base + f.offset, sizeof(v));
        if (parameters.GetUInt(f.key, v)) memcpy(base + f.offset, &v, sizeof(v));
        break;
      }
      case CRecordField::kI64: {
        int64_t v;
        memcpy(&v, base + f.offset, sizeof(v));
        if (parameters.GetInt64(f.key, v)) memcpy(base + f.offset, &v, sizeof(v));
        break;
      }
      case CRecordField::kTransponderCode:
        break;
    }
  }
}
