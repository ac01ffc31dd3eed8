// The list readers of the keyed containers over arbitrary bodies of the
// appliance manager's kinds: system-setup lists (all data, inserted,
// updated, deleted; current and legacy layout), log-item lists, time zones
// and pictures. The input is a run of messages, each a selector byte, a
// u16 body length and the body, handled in order by one container set, so
// updates and deletes meet cached objects. After each message the cache
// must be consistent and every text of every cached record must end inside
// its field; what is cached must write and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz/message_sequence.h"
#include "fuzz/null_sender.h"
#include "managers/appliance/appliance_comm.h"
#include "managers/appliance/appliance_protocol.h"

namespace {

bool Terminated(const char* field, size_t size) { return memchr(field, 0, size) != nullptr; }

void Check(CAMComm& comm) {
  uint32_t walked = 0;
  for (CAMSystemSetup* s = comm.GetContainer().GetHead(); s; s = comm.GetContainer().GetNext()) {
    ++walked;
    const qbx_systemsetup_t* r = s->GetRecord();
    if (!Terminated(r->description, 64) || !Terminated(r->kestroguid, 64) || !Terminated(r->timezoneid, 64) ||
        !Terminated(r->masterhostname, 64) || !Terminated(r->masterusername, 32) || !Terminated(r->masterpassword, 32))
      abort();
    // A list that named a key twice keeps the earlier object in the walk
    // while the id map names the later one (or, after a delete, none).
    CAMSystemSetup* found = comm.FindSystemSetup(s->GetId());
    if (found && found->GetId() != s->GetId()) abort();
    // Written and read back: the same record, extras and thumbnail.
    CRKBuffer b(0);
    b.SetVersion(kApplianceManagerVersion);
    WriteObject(b, *s);
    b.Rewind();
    uint32_t system_setup_id = 0, key = 0;
    b.ReadUInt32(system_setup_id).ReadUInt32(key);
    CAMSystemSetup back(system_setup_id, key);
    back.SerializeBinary(b, true);
    if (b.HasFailed() || b.GetRemaining() != 0 || memcmp(back.GetRecord(), r, sizeof(*r)) != 0 ||
        back.GetThumbnailDataLength() != s->GetThumbnailDataLength() ||
        !back.GetUserDataParameters().Equals(s->GetUserDataParameters()))
      abort();
  }
  if (walked != comm.GetContainer().GetCount()) abort();
  for (CAMTimezone* tz = comm.GetContainer().GetTimezoneHead(); tz; tz = comm.GetContainer().GetTimezoneNext()) {
    if (!Terminated(tz->GetName(), 64)) abort();
    tz->GetCorrection(0);
    tz->GetCorrection(INT64_MIN);
    tz->GetCorrection(INT64_MAX);
  }
  comm.GetTimezoneCorrection(1700000000000000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint32_t kIds[] = {
      kAmSystemSetups, kAmSystemSetups + 1, kAmSystemSetups + 2, kAmSystemSetups + 3,
      kAmLogItems,     kAmLogItems + 1,     kAmTimezones,        kAmPicture,
  };
  NullSender sender;
  CAMComm comm(&sender, nullptr, "fuzz", 16);
  comm.SetMessageHeader(kApplianceManager, 0);
  CAMEventData* events = comm.AllocEventData(1);
  bool failed = false;
  ForEachEntry(data, size, [&](const CFuzzEntry& entry) {
    if (failed) return;
    uint32_t id = kIds[entry.selector & 7];
    // Bit 3: the legacy layout of a system setup.
    uint32_t version = (entry.selector & 8) ? kSystemSetupLegacyVersion : kApplianceManagerVersion;
    CMessage* m = NewFuzzMessage(id, kApplianceManager, version, events->GetEventDataId(), entry);
    if (!m) {
      failed = true;
      return;
    }
    comm.OnMessage(m);
    Check(comm);
    for (CAMLog* log = events->GetLogContainer().GetHead(); log; log = events->GetLogContainer().GetNext())
      if (!Terminated(log->GetLabel(), 50) || !Terminated(log->GetMessage(), 255)) abort();
    if (CAMSystemSetupPicture* p = comm.GetContainer().GetPicture())
      if (p->GetDataLength() > size) abort();
  });
  return 0;
}
