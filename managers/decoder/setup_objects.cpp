/*
 * Supplies the JSON field tables and the starting values of the four editable setup kinds. Each
 * table row ties a key to a mask bit, a place in the public record and a value type, and
 * CDMSetupObject walks the rows to read or write JSON and to terminate received texts. The
 * constructors fill the same records, so a key missing from the JSON leaves the default set here
 * in place.
 */
#include "managers/decoder/setup_objects.h"

#include <cstddef>

#include "managers/decoder/transponder_code.h"

// The rows below address the records by offset, so a change of size stops the build. Only the
// totals are compared: fields that trade places within the same size still pass.
static_assert(sizeof(qbx_ioterminal_t) == 112 && sizeof(qbx_loop_t) == 120 && sizeof(qbx_transponder_t) == 40 &&
                  sizeof(qbx_transpondergroup_t) == 80,
              "setup records");

namespace {

using F = CRecordField;
constexpr F::Use kWO = F::kWriteOnly;
constexpr F::Use kRW = F::kReadWrite;
// All ones marks a field without a value; it is written out as a plain number, so an unset order
// appears in JSON as 4294967295.
constexpr uint32_t kNone = 0xFFFFFFFFu;
using IO = qbx_ioterminal_t;
using L = qbx_loop_t;
using T = qbx_transponder_t;
using G = qbx_transpondergroup_t;

}  // namespace

// The rows in the order the writers put the keys; id and system setup are
// never read from JSON.
const CRecordField CDMIOTerminalTable::kFields[12] = {
    {"id", 0x1, offsetof(IO, id), F::kU32, kWO},
    {"systemsetupid", 0x2, offsetof(IO, systemsetupid), F::kU32, kWO},
    {"name", 0x200, offsetof(IO, name), F::kText, kRW, sizeof(IO::name)},
    {"description", 0x400, offsetof(IO, description), F::kText, kRW, sizeof(IO::description)},
    {"order", 0x4, offsetof(IO, order), F::kU32},
    {"xpos", 0x20, offsetof(IO, xpos), F::kU32},
    {"ypos", 0x40, offsetof(IO, ypos), F::kU32},
    {"latitude", 0x80, offsetof(IO, latitude), F::kI32},
    {"longitude", 0x100, offsetof(IO, longitude), F::kI32},
    {"syncmethod", 0x800, offsetof(IO, syncmethod), F::kU8},
    {"flags", 0x8, offsetof(IO, flags), F::kU32},
    {"statusflags", 0x10, offsetof(IO, statusflags), F::kU32},
};

// Row order sets the order of the keys, while the bit picks a field for a mask, so the bits need
// not ascend. The rows use 0x1 to 0x4000 and the tail takes 0x8000; a new field needs a bit of its
// own beyond these. The coordinates are kI32 so that -5 is written as -5, not as a large unsigned
// number.
const CRecordField CDMLoopTable::kFields[15] = {
    {"id", 0x1, offsetof(L, id), F::kU32, kWO},
    {"systemsetupid", 0x2, offsetof(L, systemsetupid), F::kU32, kWO},
    {"name", 0x1000, offsetof(L, name), F::kText, kRW, sizeof(L::name)},
    {"description", 0x2000, offsetof(L, description), F::kText, kRW, sizeof(L::description)},
    {"twowayid", 0x4, offsetof(L, twowayid), F::kU32},
    {"order", 0x8, offsetof(L, order), F::kU32},
    {"xpos", 0x40, offsetof(L, xpos), F::kU32},
    {"ypos", 0x80, offsetof(L, ypos), F::kU32},
    {"latitude0", 0x100, offsetof(L, latitude0), F::kI32},
    {"latitude1", 0x200, offsetof(L, latitude1), F::kI32},
    {"longitude0", 0x400, offsetof(L, longitude0), F::kI32},
    {"longitude1", 0x800, offsetof(L, longitude1), F::kI32},
    {"syncmethod", 0x4000, offsetof(L, syncmethod), F::kU8},
    {"flags", 0x10, offsetof(L, flags), F::kU32},
    {"statusflags", 0x20, offsetof(L, statusflags), F::kU32},
};

// The manager keeps a transponder's flags to itself: written, never read.
const CRecordField CDMTransponderTable::kFields[7] = {
    {"id", 0x1, offsetof(T, id), F::kU32, kWO},
    {"systemsetupid", 0x2, offsetof(T, systemsetupid), F::kU32, kWO},
    {"shortid", 0x4, offsetof(T, shortid), F::kU32},
    {"groupid", 0x20, offsetof(T, groupid), F::kU32},
    {"label", 0x10, offsetof(T, label), F::kText, kRW, sizeof(T::label)},
    {"flags", 0x8, offsetof(T, flags), F::kU32, kWO},
    {"lastactivitydate", 0x40, offsetof(T, lastactivitydate), F::kU32},
};

// Each text row carries its field's width, which limits what is read: the description holds 48
// bytes, so 60 characters from JSON are cut to 47 and a zero byte.
const CRecordField CDMTransponderGroupTable::kFields[5] = {
    {"id", 0x1, offsetof(G, id), F::kU32, kWO},
    {"systemsetupid", 0x2, offsetof(G, systemsetupid), F::kU32, kWO},
    {"flags", 0x4, offsetof(G, flags), F::kU32},
    {"name", 0x8, offsetof(G, name), F::kText, kRW, sizeof(G::name)},
    {"description", 0x10, offsetof(G, description), F::kText, kRW, sizeof(G::description)},
};

// These values have to match what the manager assumes for an object given only its ids; otherwise
// a fresh object's binary entry would differ from the manager's own.
CDMIOTerminal::CDMIOTerminal(uint32_t system_setup_id, uint32_t id)
    : CDMSetupObject("ioterminal", system_setup_id, id) {
  m_record.order = kNone;
  m_record.flags = 4;
  m_record.syncmethod = 1;
}

CDMLoop::CDMLoop(uint32_t system_setup_id, uint32_t id) : CDMSetupObject("loop", system_setup_id, id) {
  m_record.order = kNone;
  m_record.flags = 8;
  m_record.syncmethod = 1;
}

// The base call ends the record's texts with a zero byte, so this override has to keep it. The
// limit itself is valid: 63 stays, while 64 and all ones both become 0.
void CDMLoop::AfterRead(qbx_loop_t& record) {
  CDMSetupObject::AfterRead(record);
  if (record.twowayid > kMaxTwoWayId) record.twowayid = 0;
}

CDMTransponder::CDMTransponder(uint32_t system_setup_id, uint32_t id)
    : CDMSetupObject("transponder", system_setup_id, id) {
  // Zero would read as a real short id, group or date, so all three start as all ones.
  m_record.shortid = kNone;
  m_record.groupid = kNone;
  m_record.lastactivitydate = kNone;
  // Id 12345 gives the label "12345". The 16-byte field has room for the ten digits of the largest
  // 32-bit id and the zero byte.
  TransponderToString(m_record.label, sizeof(m_record.label), id, 0);
}

// No defaults are added for a group; it starts with its ids and whatever the base class sets.
CDMTransponderGroup::CDMTransponderGroup(uint32_t system_setup_id, uint32_t id)
    : CDMSetupObject("transpondergroup", system_setup_id, id) {}
