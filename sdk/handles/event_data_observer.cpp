/*
 * Stands between the event data of three managers (appliance, beacon, decoder) and the callbacks
 * of one event-data handle. Construction takes an event data from each comm, gives it the time
 * range and attaches to it as observer. Subscribe then maps a public code to a data type and
 * options on the decoder or beacon side, and what arrives comes back through the On methods, which
 * turn objects into records and hand them to the callback by way of call_outs_. Each of the three
 * pointers can be null, when the comm gave none or after Release, so they are tested before use.
 */
#include "sdk/handles/event_data_observer.h"

#include <vector>

#include "managers/appliance/appliance_comm.h"
#include "managers/beacon/beacon_comm.h"
#include "managers/beacon/beacon_event_data.h"
#include "managers/decoder/aux_event.h"
#include "managers/decoder/decoder_comm.h"
#include "managers/decoder/decoder_event_data.h"
#include "managers/decoder/manual_event.h"
#include "managers/decoder/passing.h"
#include "managers/decoder/passing_first_contact.h"
#include "managers/decoder/status_records.h"
#include "managers/decoder/two_way_message.h"
#include "sdk/handles/client_observer.h"
#include "sdk/handles/live_handles.h"

namespace {

// What each subscribe code asks for.
enum class Caching { kAsRequested, kOff };
// One row of the subscribe mapping. The type is a number of CDMEventData or of CBMEventData, and
// only the decoder flag tells which, so the two must be read together. With known false the other
// fields mean nothing.
struct Code {
  bool known;
  bool decoder;  // else the beacon manager
  uint32_t type;
  uint8_t keep_id_map;
  Caching caching;
};

// Among the current statuses only the aux status keeps an id map and takes the caller's caching
// wish; the decoder, loop and transponder ones have both off. A new code needs a row here before
// Subscribe accepts it.
Code MapCode(uint32_t code) {
  switch (code) {
    case VKR_EVENTDATA_AUXEVENT: return {true, true, CDMEventData::kDataAuxEvents, 0, Caching::kAsRequested};
    case VKR_EVENTDATA_AUXSTATUS_CURRENT:
      return {true, true, CDMEventData::kDataCurrentAuxStatuses, 1, Caching::kAsRequested};
    case VKR_EVENTDATA_DECODERSTATUS_CURRENT:
      return {true, true, CDMEventData::kDataCurrentDecoderStatuses, 0, Caching::kOff};
    case VKR_EVENTDATA_LOOPSTATUS_CURRENT:
      return {true, true, CDMEventData::kDataCurrentLoopStatuses, 0, Caching::kOff};
    case VKR_EVENTDATA_PASSING: return {true, true, CDMEventData::kDataPassings, 1, Caching::kAsRequested};
    case VKR_EVENTDATA_PASSINGFIRSTCONTACT: return {true, true, CDMEventData::kDataFirstContacts, 0, Caching::kOff};
    case VKR_EVENTDATA_TRANSPONDERSTATUS_CURRENT:
      return {true, true, CDMEventData::kDataCurrentTransponderStatuses, 0, Caching::kOff};
    case VKR_EVENTDATA_TWOWAYMESSAGE: return {true, true, CDMEventData::kDataTwoWayMessages, 1, Caching::kAsRequested};
    case VKR_EVENTDATA_BEACONDOWNLOADSTATUS:
      return {true, false, CBMEventData::kDataStatuses, 1, Caching::kAsRequested};
    // Triggers keep an id map too, so that a deleted trigger leaves the
    // cache and reaches the callback, and a find finds.
    case VKR_EVENTDATA_BEACONDOWNLOADTRIGGER:
      return {true, false, CBMEventData::kDataTriggers, 1, Caching::kAsRequested};
    case VKR_EVENTDATA_DRIVERINFO: return {true, true, CDMEventData::kDataDriverInfos, 1, Caching::kAsRequested};
    case VKR_EVENTDATA_MANUALEVENT: return {true, true, CDMEventData::kDataManualEvents, 1, Caching::kAsRequested};
    default: return {false, false, 0, 0, Caching::kOff};
  }
}

}  // namespace

namespace {

// The single-record form: the record, or NULL when the notification carries
// no object.
template <typename Callback, typename T>
void NotifyOne(CCallOuts& call_outs, Callback callback, vkr_eventdata_t* handle, uint32_t kind, T* object,
               void* context) {
  // Without a callback the object is not touched and no call-out is counted.
  if (!callback) return;
  auto* record = object ? object->GetRecord() : nullptr;
  call_outs.Run([&] { callback(handle, kind, record, context); });
}

// A list notification of the kept objects only; no call when none is kept.
template <typename Record, typename T, typename Keep>
void NotifyKept(CCallOuts& call_outs,
                void (*callback)(vkr_eventdata_t*, uint32_t, const Record* const*, uint32_t, void*),
                vkr_eventdata_t* handle, uint32_t kind, CObjectVector<T>& list, void* context, Keep keep) {
  if (!callback) return;
  // The records are collected first so that the callback runs once, with one contiguous array. The
  // array is local and ends with this function, so a callback that needs the pointers later must
  // copy them. The count passed is that of the kept ones: three objects of which one is filtered
  // out give 2.
  std::vector<const Record*> records;
  for (T* object : list)
    if (keep(*object)) records.push_back(object->GetRecord());
  if (records.empty()) return;
  call_outs.Run([&] { callback(handle, kind, records.data(), static_cast<uint32_t>(records.size()), context); });
}

}  // namespace

// The client and the three comms must not be null, as they are used without a test, and the comms
// must outlive this object because Release hands the event data back to them. The time range is
// set before the observer attaches, so no notification reaches this object from an event data
// still without its range. The handle is registered last, when everything behind it is in place.
CVKREventDataObserver::CVKREventDataObserver(CVKRClientObserver* client, int64_t begin, int64_t end,
                                             CAMComm* appliance_comm, CBMComm* beacon_comm, CDMComm* decoder_comm,
                                             void* context)
    : client_(client),
      begin_(begin),
      end_(end),
      appliance_comm_(appliance_comm),
      beacon_comm_(beacon_comm),
      decoder_comm_(decoder_comm),
      context_(context),
      call_outs_(client->GetSdk()) {
  appliance_ = appliance_comm_->AllocEventData(1);
  if (appliance_) appliance_->SetTimeRange(begin, end);
  beacon_ = beacon_comm_->AllocEventData(1);
  if (beacon_) beacon_->Subscribe(begin, end);
  decoder_ = decoder_comm_->AllocEventData(1);
  if (decoder_) decoder_->SetTimeRange(begin, end);
  if (appliance_) CAMEventDataObserver::Attach(appliance_);
  if (beacon_) CBMEventDataObserver::Attach(beacon_);
  if (decoder_) CDMEventDataObserver::Attach(decoder_);
  RegisterLiveHandle(Handle(), CHandleKind::kEventData);
}

// The handle leaves the live list before anything is released, so a lookup there cannot find an
// object that is half taken down.
CVKREventDataObserver::~CVKREventDataObserver() {
  UnregisterLiveHandle(Handle());
  Release();
}

// Detaching comes before freeing, since it needs the event data still alive, and the id is read
// from it in the freeing call itself. Setting each pointer to null makes a second call do nothing,
// which the destructor relies on when Release has already run; after it Subscribe answers false
// and commits and rollbacks pass by.
void CVKREventDataObserver::Release() {
  if (appliance_) {
    CAMEventDataObserver::Detach(appliance_);
    appliance_comm_->FreeEventData(appliance_->GetEventDataId());
    appliance_ = nullptr;
  }
  if (beacon_) {
    CBMEventDataObserver::Detach(beacon_);
    beacon_comm_->FreeEventData(beacon_->GetEventDataId());
    beacon_ = nullptr;
  }
  if (decoder_) {
    CDMEventDataObserver::Detach(decoder_);
    decoder_comm_->FreeEventData(decoder_->GetEventDataId());
    decoder_ = nullptr;
  }
}

// Covers both levels: a callback running through this handle's own call-outs, and work that a held
// event data reports. A released one counts as idle.
bool CVKREventDataObserver::IsBusy() const {
  return call_outs_.IsActive() || (appliance_ && appliance_->IsBusy()) || (beacon_ && beacon_->IsBusy()) ||
         (decoder_ && decoder_->IsBusy());
}

bool CVKREventDataObserver::Subscribe(bool subscribe, uint32_t code, uint32_t option, uint8_t resend) {
  Code c = MapCode(code);
  if (!c.known) return false;
  // The resend wish counts only for codes that allow caching. With resend 1, a passing
  // subscription gets 0xFFFFFFFF while a first-contact one gets 0; with resend 0 both get 0.
  uint32_t caching = (resend != 0 && c.caching == Caching::kAsRequested) ? 0xFFFFFFFFu : 0;
  if (!c.decoder) {
    if (!beacon_) return false;
    // The options are set before the request so that they are in place when it is made; the
    // decoder branch below keeps the same order. An unsubscribe passes its options on as well.
    beacon_->SetContainerOptions(c.type, c.keep_id_map, caching, option);
    return beacon_->RequestData(subscribe, c.type, 0);
  }
  if (!decoder_) return false;
  decoder_->SetRequestOptions(c.type, c.keep_id_map, caching, option);
  return decoder_->Request(subscribe, c.type, 0);
}

void CVKREventDataObserver::CommitAll() {
  if (appliance_) appliance_->CommitAll(0);
  if (decoder_) decoder_->CommitAll(0);
  if (beacon_) beacon_->CommitAll(0);
}

void CVKREventDataObserver::RollbackAll() {
  if (appliance_) appliance_->RollbackAll();
  if (decoder_) decoder_->RollbackAll();
  if (beacon_) beacon_->RollbackAll();
}

// The four listed codes are answered by the decoder event data, and with none held the answer is
// false even for a read. For other codes the operation alone decides: a read is allowed and
// anything else is not, whatever the handle holds.
bool CVKREventDataObserver::IsAllowed(uint32_t code, uint32_t operation) const {
  uint32_t type = 0;
  switch (code) {
    case VKR_EVENTDATA_AUXEVENT: type = CDMEventData::kDataAuxEvents; break;
    case VKR_EVENTDATA_PASSING: type = CDMEventData::kDataPassings; break;
    case VKR_EVENTDATA_TWOWAYMESSAGE: type = CDMEventData::kDataTwoWayMessages; break;
    case VKR_EVENTDATA_MANUALEVENT: type = CDMEventData::kDataManualEvents; break;
    default: return operation == VKR_OPERATION_READ;
  }
  return decoder_ && decoder_->IsAllowed(type, operation);
}

// The callback member is read anew at each notification, so one set or cleared in between takes
// effect from the next list on. The list handlers here leave the second argument unused.
void CVKREventDataObserver::OnPassings(uint32_t kind, uint32_t, CObjectVector<CDMPassing>& list) {
  NotifyRecordList(call_outs_, passing, Handle(), kind, list, context_);
}

void CVKREventDataObserver::OnPassingFirstContact(uint32_t kind, CDMPassingFirstContact* contact) {
  NotifyOne(call_outs_, passingfirstcontact, Handle(), kind, contact, context_);
}

void CVKREventDataObserver::OnManualEvents(uint32_t kind, uint32_t, CObjectVector<CDMManualEvent>& list) {
  NotifyRecordList(call_outs_, manualevent, Handle(), kind, list, context_);
}

void CVKREventDataObserver::OnDriverInfos(uint32_t kind, uint32_t, CObjectVector<CDMDriverInfo>& list) {
  NotifyRecordList(call_outs_, driverinfo, Handle(), kind, list, context_);
}

void CVKREventDataObserver::OnAuxEvents(uint32_t kind, uint32_t, CObjectVector<CDMAuxEvent>& list) {
  // Copied once, so a single setting decides for the whole list.
  bool keep_all = keep_aux_without_terminal;
  // An IO terminal id of 0xFFFFFFFF stands for an event without a terminal. With the setting off,
  // a list holding only such events makes no call at all.
  NotifyKept(call_outs_, auxevent, Handle(), kind, list, context_,
             [keep_all](const CDMAuxEvent& e) { return keep_all || e.GetIOTerminalId() != 0xFFFFFFFFu; });
}

void CVKREventDataObserver::OnTwoWayMessages(uint32_t kind, uint32_t, CObjectVector<CDMTwoWayMessage>& list) {
  // Messages with bit 0x10 in their flags are held back, and no setting lifts this: flags 0x12 are
  // dropped, flags 0x0F pass.
  NotifyKept(call_outs_, twowaymessage, Handle(), kind, list, context_,
             [](const CDMTwoWayMessage& m) { return (m.GetRecord()->flags & 0x10u) == 0; });
}

void CVKREventDataObserver::OnAuxStatus(uint32_t kind, CDMAuxStatus* status) {
  NotifyOne(call_outs_, auxstatus, Handle(), kind, status, context_);
}

void CVKREventDataObserver::OnDecoderStatus(uint32_t kind, CDMDecoderStatus* status) {
  NotifyOne(call_outs_, decoderstatus, Handle(), kind, status, context_);
}

void CVKREventDataObserver::OnLoopStatus(uint32_t kind, CDMLoopStatus* status) {
  NotifyOne(call_outs_, loopstatus, Handle(), kind, status, context_);
}

void CVKREventDataObserver::OnTransponderStatus(uint32_t kind, CDMTransponderStatus* status) {
  NotifyOne(call_outs_, transponderstatus, Handle(), kind, status, context_);
}

void CVKREventDataObserver::OnBeaconDownloadStatuses(uint32_t kind, uint32_t,
                                                     CObjectVector<CBMBeaconDownloadStatus>& list) {
  NotifyRecordList(call_outs_, beacondownloadstatus, Handle(), kind, list, context_);
}

void CVKREventDataObserver::OnBeaconDownloadTriggers(uint32_t kind, uint32_t,
                                                     CObjectVector<CBMBeaconDownloadTrigger>& list) {
  NotifyRecordList(call_outs_, beacondownloadtrigger, Handle(), kind, list, context_);
}

void CVKREventDataObserver::OnBeaconLogs(uint32_t kind, uint32_t, CObjectVector<CBMBeaconLog>& list) {
  if (!beaconlog) return;
  // One call per log, each with the array of its own samples; once a
  // callback has reset the logs (freeing the rest of the list), no more.
  const uint64_t resets = beacon_ ? beacon_->GetLogContainer().GetResetCount() : 0;
  std::vector<const qbx_beacondata_t*> samples;
  for (CBMBeaconLog* log : list) {
    // Tested before log is touched, because the callback of the previous pass may have freed it.
    // If the first of three logs' callbacks moves the reset count from 5 to 6, the second pass
    // returns without reading its log. A callback that releases the event data leaves beacon_ null
    // and ends the loop the same way.
    if (!beacon_ || beacon_->GetLogContainer().GetResetCount() != resets) return;
    // The vector is reused from log to log, so the sample array a callback gets is valid only
    // during that call. A log without samples is still reported, with count 0, unlike the filtered
    // lists above, which skip an empty call.
    samples.clear();
    samples.reserve(log->GetBeaconDataCount());
    for (CBMBeaconData* sample : log->GetBeaconData()) samples.push_back(sample->GetRecord());
    const qbx_beaconlog_t* record = log->GetRecord();
    call_outs_.Run(
        [&] { beaconlog(Handle(), kind, record, samples.data(), static_cast<uint32_t>(samples.size()), context_); });
  }
}
