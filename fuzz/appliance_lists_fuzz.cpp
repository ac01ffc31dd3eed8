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

#include "fuzz/message_run.h"
#include "fuzz/null_sender.h"
#include "managers/appliance/appliance_comm.h"
#include "managers/appliance/appliance_protocol.h"

namespace {

bool Terminated(const char* field, size_t size) { return memchr(field, 0, size) != nullptr; }

void Check(CAMComm& comm) {
  uint32_t walked = 0;
  for (CAMSystemSetup* s = comm.GetSystemSetupHead(); s; s = comm.GetSystemSetupNext()) {
    ++walked;
    const qbx_systemsetup_t* r = s->GetRecord();
    if (!Terminated(r->description, 64) || !Terminated(r->kestroguid, 64) || !Terminated(r->timezoneid, 64) ||
        !Terminated(r->masterhostname, 64) || !Terminated(r->masterusername, 32) ||
        !Terminated(r->masterpassword, 32))
      abort();
    // A list that named a key twice keeps the earlier object in the walk
    // while the id map names the later one (or, after a delete, none).
    CAMSystemSetup* found = comm.FindSystemSetup(s->GetId());
    if (found && found->GetId() != s->GetId()) abort();
    // Written and read back: the same record, extras and thumbnail.
    std::unique_ptr<CAMSystemSetup> back = ReadBack(*s, kApplianceManagerVersion);
    if (memcmp(back->GetRecord(), r, sizeof(*r)) != 0 ||
        back->GetThumbnailDataLength() != s->GetThumbnailDataLength() ||
        !back->GetUserDataParameters().Equals(s->GetUserDataParameters()))
      abort();
  }
  if (walked != comm.GetSystemSetupCount()) abort();
  for (CAMTimezone* tz = comm.GetTimezoneHead(); tz; tz = comm.GetTimezoneNext()) {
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
  ForEachFuzzMessage(data, size, [&](uint8_t selector, const uint8_t* body, size_t length) {
    uint32_t id = kIds[selector & 7];
    // Bit 3: the legacy layout of a system setup.
    uint32_t version = (selector & 8) ? kSystemSetupLegacyVersion : kApplianceManagerVersion;
    std::unique_ptr<CMessage> m = FuzzMessage(id, kApplianceManager, version, events->GetEventDataId(), body, length);
    if (!m) return false;
    comm.OnMessage(m.release());
    Check(comm);
    for (CAMLog* log = events->GetLogContainer().GetHead(); log; log = events->GetLogContainer().GetNext())
      if (!Terminated(log->GetLabel(), 50) || !Terminated(log->GetMessage(), 255)) abort();
    if (CAMSystemSetupPicture* p = comm.GetSystemSetupPicture())
      if (p->GetDataLength() > size) abort();
    return true;
  });
  return 0;
}
