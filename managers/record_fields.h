// The parameter (JSON) form of a fixed-layout record of any manager,
// written once as a table: one row per key with its field-mask bit, its
// offset in the record and its kind (and, for a text, its width). A writer
// puts a key only when its bit is set in the set's field mask; a reader takes
// every key that is present, whatever the mask, and leaves the fields of
// absent keys as they were.
//
// Numbers are written as the appliance writes them: u32 "%u", i32 "%d", i64
// decimal, u16 and u8 (also signed fields of those widths) as unsigned
// numbers. A u8 or u16 read from a number beyond the field's range leaves
// the field as it was (a port of 70000 is not stored as 4464), and so does a
// u32 or i32 read from a number beyond its range. A text is written up to
// its terminator (never past its width) and read cut to at most its width
// minus one bytes on a character boundary of the ANSI code page
// (foundation/text_field.h), the rest of the field zeroed. A row of kind
// kTransponderCode is written as a u32 and skipped by the reader: its text
// form depends on a transponder type that the record's kind knows. A row
// with the bit kAlways is written whatever the mask; a row marked kWriteOnly
// is skipped by the reader.
//
// TerminateTexts forces a zero into the last byte of every text field: the
// application gets bare pointers to received records. A text that fills its
// whole field is cut there on a character boundary.
//
// Stateless; the caller owns the record and the set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/parameters.h"
#include "foundation/text_field.h"

struct CRecordField {
  enum Kind : uint8_t { kU8, kU16, kU32, kI32, kI64, kTransponderCode, kText };
  enum Use : uint8_t { kReadWrite, kWriteOnly };
  static constexpr uint64_t kAlways = 0;
  const char* key;
  uint64_t bit;
  uint16_t offset;
  Kind kind;
  Use use = kReadWrite;
  // The field's size in bytes, terminator included (texts only).
  uint16_t width = 0;
};

template <size_t N>
void TerminateTexts(void* record, const CRecordField (&fields)[N]) {
  uint8_t* base = static_cast<uint8_t*>(record);
  for (const CRecordField& f : fields) {
    if (f.kind != CRecordField::kText || f.width == 0) continue;
    TerminateTextField(reinterpret_cast<char*>(base + f.offset), f.width);
    base[f.offset + f.width - 1] = 0;
  }
}

template <size_t N>
void WriteRecordFields(CParameters& parameters, const void* record, const CRecordField (&fields)[N]) {
  const uint8_t* base = static_cast<const uint8_t*>(record);
  uint64_t mask = parameters.GetFieldMask();
  for (const CRecordField& f : fields) {
    if (f.bit != CRecordField::kAlways && !(mask & f.bit)) continue;
    switch (f.kind) {
      case CRecordField::kU8: parameters.SetUInt8(f.key, base[f.offset]); break;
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
      case CRecordField::kI32: {
        int32_t v;
        memcpy(&v, base + f.offset, sizeof(v));
        parameters.SetInt(f.key, v);
        break;
      }
      case CRecordField::kI64: {
        int64_t v;
        memcpy(&v, base + f.offset, sizeof(v));
        parameters.SetInt64(f.key, v);
        break;
      }
      case CRecordField::kText: {
        const char* text = reinterpret_cast<const char*>(base + f.offset);
        parameters.SetString(f.key, std::string(text, strnlen(text, f.width)));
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
      case CRecordField::kU8: {
        uint32_t v = base[f.offset];
        if (parameters.GetUInt(f.key, v) && v <= UINT8_MAX) base[f.offset] = static_cast<uint8_t>(v);
        break;
      }
      case CRecordField::kU16: {
        uint16_t stored;
        memcpy(&stored, base + f.offset, sizeof(stored));
        uint32_t v = stored;
        if (parameters.GetUInt(f.key, v) && v <= UINT16_MAX) {
          stored = static_cast<uint16_t>(v);
          memcpy(base + f.offset, &stored, sizeof(stored));
        }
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
      case CRecordField::kI32: {
        int32_t v;
        memcpy(&v, base + f.offset, sizeof(v));
        if (parameters.GetInt(f.key, v)) memcpy(base + f.offset, &v, sizeof(v));
        break;
      }
      case CRecordField::kText: {
        std::string text;
        if (f.width == 0 || !parameters.GetString(f.key, text)) break;
        CopyTextToField(reinterpret_cast<char*>(base + f.offset), f.width, text.data(), text.size());
        break;
      }
      case CRecordField::kTransponderCode: break;
    }
  }
}

// The parameter form of a record in one call: read (every key present) or
// write (the keys of the mask).
template <size_t N>
void SerializeRecordFields(CParameters& parameters, bool read, void* record, const CRecordField (&fields)[N]) {
  if (read)
    ReadRecordFields(parameters, record, fields);
  else
    WriteRecordFields(parameters, record, fields);
}
