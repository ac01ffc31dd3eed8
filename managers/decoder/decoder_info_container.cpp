/*
 * Takes the manager's decoder information messages, stores the newest object per kind and decoder,
 * and tells the observers. A message is found by id in a table, its entries are parsed once for
 * checking, then the position goes back and each entry is applied to its map and reported. FPGA
 * lists skip the maps and live only for their report. Observers run inside these reports and may
 * clear the container, so a counter of clears tells the running loops to stop. Requests go the
 * other way, through the sender and address that SetMessageHeader must have set first.
 */
#include "managers/decoder/decoder_info_container.h"

#include <memory>

#include "managers/decoder/decoder_protocol.h"
#include "transport/hwl_container.h"
#include "transport/message.h"
#include "transport/message_handlers.h"

namespace {

// Every entry of a counted list is the decoder id and a body.
constexpr uint32_t kIdSize = 8;

// A quick bound on the count before any entry is parsed. Three GPS entries need 3 * (8 + 96) = 312
// bytes; with fewer left the message is marked failed, which the callers answer with a trace line.
// A count that could not be read is caught by the first test.
bool FitsBody(CMessage& message, uint32_t count, uint32_t entry_size) {
  if (message.HasFailed()) return false;
  if (static_cast<uint64_t>(count) * entry_size > message.GetRemaining()) {
    message.MarkFailed();
    return false;
  }
  return true;
}

}  // namespace

// The order must follow the Request enumeration, since RequestLive picks the element by that
// index.
CDecoderInfoContainer::CDecoderInfoContainer(CReportTarget<CDMEventDataObserver> target)
    : target_(target),
      requests_{{kDmFirmwareUpdateInfo, kDecoderManagerVersion},
                {kDmGPSInfo, kDecoderManagerVersion},
                {kDmNTPInfo, kDecoderManagerVersion},
                {kDmResendDataInfo, kDecoderManagerVersion},
                {kDmCurrentDecoderStatuses, kDecoderManagerVersion},
                {kDmSystemInfo, kDecoderManagerVersion},
                {kDmVersionInfo, kDecoderManagerVersion}} {}

// Deletes the stored objects without any report to the observers, unlike Clear.
CDecoderInfoContainer::~CDecoderInfoContainer() {
  ForEachKind([](auto& map, auto) { map.DeleteAll(); });
}

// The maps have different types, so fn has to be generic. A new stored kind must be added here, or
// its objects are missed by the destructor, Clear and RemoveDecoder.
template <typename Fn>
void CDecoderInfoContainer::ForEachKind(Fn&& fn) {
  fn(firmware_update_, &CDMEventDataObserver::OnDecoderFirmwareUpdateInfo);
  fn(gps_, &CDMEventDataObserver::OnDecoderGPSInfo);
  fn(log_, &CDMEventDataObserver::OnDecoderLogInfo);
  fn(ntp_, &CDMEventDataObserver::OnDecoderNTPInfo);
  fn(resend_data_, &CDMEventDataObserver::OnDecoderResendDataInfo);
  fn(system_, &CDMEventDataObserver::OnDecoderSystemInfo);
  fn(version_, &CDMEventDataObserver::OnDecoderVersionInfo);
}

void CDecoderInfoContainer::SetMessageHeader(CBaseMessageQueue* sender, uint16_t manager, uint32_t address) {
  sender_ = sender;
  manager_ = manager;
  address_ = address;
}

// The sender and address are passed with each call, so a later SetMessageHeader applies from the
// next request on.
bool CDecoderInfoContainer::RequestLive(Request which, bool on, uint32_t system_setup_id, int64_t from, int64_t to,
                                        uint32_t request_id, uint32_t event_data_id) {
  if (which >= kRequestCount) return false;
  return requests_[which].Request(on, system_setup_id, from, to, request_id, event_data_id, sender_, manager_,
                                  address_);
}

CMessage* CDecoderInfoContainer::NewMessage(uint32_t id, uint32_t request_id, uint32_t event_data_id) const {
  CMessage* message = new CMessage(id, manager_, address_, kDecoderManagerVersion);
  message->SetRequestId(request_id);
  message->SetContainerId(event_data_id);
  return message;
}

void CDecoderInfoContainer::RequestFPGAInfo(uint32_t system_setup_id, uint64_t value, uint8_t byte,
                                            uint32_t event_data_id) {
  // Tested before the message is built, so none is allocated without a sender to post it to.
  if (!sender_) return;
  CMessage* message = NewMessage(kDmFPGAInfos, 0, event_data_id);
  message->WriteUInt32(system_setup_id).WriteUInt64(value).WriteUInt8(byte);
  sender_->Post(message);
}

void CDecoderInfoContainer::RequestLogInfo(uint32_t system_setup_id, uint64_t value, uint32_t event_data_id) {
  if (!sender_) return;
  CMessage* message = NewMessage(kDmLogInfo, 0, event_data_id);
  message->WriteUInt32(system_setup_id).WriteUInt64(value);
  sender_->Post(message);
}

void CDecoderInfoContainer::SendObjectList(uint32_t system_setup_id, uint64_t value,
                                           CObjectVector<CRKObject>& objects) {
  if (!sender_) return;
  // Both the request id and the event-data id in the header are 0 here, unlike the two requests
  // above, which carry the event-data id.
  CMessage* message = NewMessage(kDmObjectList, 0, 0);
  message->WriteUInt32(system_setup_id).WriteUInt64(value).WriteUInt32(objects.GetCount());
  for (CRKObject* object : objects)
    if (object) WriteObject(*message, *object);
  sender_->Post(message);
}

// The size bound alone is not enough, because texts and log items vary in length: a version entry
// needs at least 8 + 27 = 35 bytes but may need more. Each entry is therefore read into a
// throwaway object. On success the position is back at the first entry for Apply; on failure the
// message stays failed and no map has been touched. A count of 0 passes.
template <typename T>
bool CDecoderInfoContainer::CheckEntries(CMessage& message, uint32_t count) {
  if (!FitsBody(message, count, kIdSize + T::MinBodySize())) return false;
  uint32_t first = message.GetPosition();
  for (uint32_t i = 0; i < count && !message.HasFailed(); ++i) {
    int64_t id = 0;
    message.ReadInt64(id);
    T scratch(id);
    scratch.SerializeBinary(message, true);
  }
  if (message.HasFailed()) return false;
  message.SetPosition(first);
  return true;
}

// Expects the position at an entry's id, in a message that CheckEntries has passed. A known
// decoder's object is overwritten in place, so pointers obtained from the Find methods stay valid
// across updates.
template <typename T>
void CDecoderInfoContainer::Apply(CMessage& message, CObjectMap<int64_t, T>& map, Operation<T> operation) {
  int64_t id = 0;
  message.ReadInt64(id);
  T* object = map.Find(id);
  uint32_t kind = VKR_KIND_UPDATED;
  if (object) {
    object->SerializeBinary(message, true);
  } else {
    // Held by the unique_ptr until its body is read, so a failed read frees it and leaves the map
    // without a half-filled entry.
    std::unique_ptr<T> fresh(new T(id));
    fresh->SerializeBinary(message, true);
    if (message.HasFailed()) return;
    object = fresh.release();
    map.SetAt(id, object);
    kind = VKR_KIND_INSERTED;
  }
  if (message.HasFailed()) return;
  // Once a receiver has cleared the container (freeing the object), the
  // others are spared.
  const uint64_t clears = clears_;
  target_.ReportUntil([&] { return clears_ != clears; }, operation, kind, object);
}

// These messages have no count word; the body is one entry, checked as a list of one.
template <typename T>
void CDecoderInfoContainer::OnSingle(CMessage& message, CObjectMap<int64_t, T>& map, Operation<T> operation) {
  if (!CheckEntries<T>(message, 1)) return LogShortMessage(message);
  Apply(message, map, operation);
}

// The whole list is checked before the first report, so observers never see part of a message that
// runs short. If a decoder occurs twice in a list, its first entry may be reported as inserted and
// the second then as updated, since each is applied before the next is read.
template <typename T>
void CDecoderInfoContainer::OnCounted(CMessage& message, CObjectMap<int64_t, T>& map, Operation<T> operation) {
  uint32_t count = 0;
  message.ReadUInt32(count);
  if (!CheckEntries<T>(message, count)) return LogShortMessage(message);
  // A report may clear the container (the application withdrew the data
  // from inside): the entries after it are dropped.
  const uint64_t clears = clears_;
  for (uint32_t i = 0; i < count && clears_ == clears; ++i) Apply(message, map, operation);
}

// Firmware-update, log and resend-data messages hold one bare entry; GPS, NTP, system and version
// messages start with a count.
void CDecoderInfoContainer::OnFirmwareUpdateInfo(CMessage& message) {
  OnSingle(message, firmware_update_, &CDMEventDataObserver::OnDecoderFirmwareUpdateInfo);
}
void CDecoderInfoContainer::OnGPSInfo(CMessage& message) {
  OnCounted(message, gps_, &CDMEventDataObserver::OnDecoderGPSInfo);
}
void CDecoderInfoContainer::OnLogInfo(CMessage& message) {
  OnSingle(message, log_, &CDMEventDataObserver::OnDecoderLogInfo);
}
void CDecoderInfoContainer::OnNTPInfo(CMessage& message) {
  OnCounted(message, ntp_, &CDMEventDataObserver::OnDecoderNTPInfo);
}
void CDecoderInfoContainer::OnResendDataInfo(CMessage& message) {
  OnSingle(message, resend_data_, &CDMEventDataObserver::OnDecoderResendDataInfo);
}
void CDecoderInfoContainer::OnSystemInfo(CMessage& message) {
  OnCounted(message, system_, &CDMEventDataObserver::OnDecoderSystemInfo);
}
void CDecoderInfoContainer::OnVersionInfo(CMessage& message) {
  OnCounted(message, version_, &CDMEventDataObserver::OnDecoderVersionInfo);
}

// Needs no scratch pass: nothing is stored, and the list is reported only after every entry was
// read. The bound is 8 + 13 = 21 bytes an entry, the values not included. A count of 0 reports an
// empty list.
void CDecoderInfoContainer::OnFPGAInfo(CMessage& message) {
  uint32_t count = 0;
  message.ReadUInt32(count);
  if (!FitsBody(message, count, kIdSize + CDecoderFPGAInfo::kMinBodySize)) return LogShortMessage(message);
  CObjectVector<CDecoderFPGAInfo> list;
  list.Reserve(count);
  for (uint32_t i = 0; i < count && !message.HasFailed(); ++i) {
    int64_t id = 0;
    message.ReadInt64(id);
    CDecoderFPGAInfo* info = new CDecoderFPGAInfo(id);
    // Added before its body is read, so that DeleteAll also frees an entry whose read fails.
    list.Add(info);
    info->SerializeBinary(message, true);
  }
  if (!message.HasFailed()) target_.Report(&CDMEventDataObserver::OnDecoderFPGAInfos, VKR_KIND_INSERTED, list);
  if (message.HasFailed()) LogShortMessage(message);
  // Runs on success and failure alike; an observer must copy what it wants to keep, as the objects
  // end here.
  list.DeleteAll();
}

void CDecoderInfoContainer::Clear(bool unsubscribe) {
  // Raised before anything is reported or deleted, so an Apply or OnCounted further up the call
  // stack sees the change and does not go on with freed objects.
  ++clears_;
  CDecoderGPSInfo* no_gps = nullptr;
  CDecoderNTPInfo* no_ntp = nullptr;
  CDecoderSystemInfo* no_system = nullptr;
  // The reports come before the deletion, so the Find methods still return the old objects while
  // observers are being told.
  if (!gps_.IsEmpty()) target_.Report(&CDMEventDataObserver::OnDecoderGPSInfo, VKR_KIND_CLEARED, no_gps);
  if (!ntp_.IsEmpty()) target_.Report(&CDMEventDataObserver::OnDecoderNTPInfo, VKR_KIND_CLEARED, no_ntp);
  if (!system_.IsEmpty()) target_.Report(&CDMEventDataObserver::OnDecoderSystemInfo, VKR_KIND_CLEARED, no_system);
  ForEachKind([](auto& map, auto) { map.DeleteAll(); });
  if (unsubscribe)
    for (CEventRequest& request : requests_) request.ClearSubscribed();
}

// Goes through the kinds one at a time, and a kind with no object for this decoder reports
// nothing. During a report the object is still readable through the pointer, but the Find method
// of its kind no longer returns it; it is deleted right after.
void CDecoderInfoContainer::RemoveDecoder(int64_t decoder_id) {
  ForEachKind([this, decoder_id](auto& map, auto operation) {
    auto* object = map.Find(decoder_id);
    if (!object) return;
    // Out of the map first, so a report that clears it cannot free it.
    map.Remove(decoder_id);
    target_.Report(operation, VKR_KIND_DELETED, object);
    delete object;
  });
}

namespace {
// Serves both HandleMessage and AddMessageIds, which keeps the announced ids equal to the handled
// ones. The current decoder statuses are requested by this class but have no entry, as their
// answers go elsewhere.
const CMessageHandler<CDecoderInfoContainer> kInfoMessages[] = {
    {kDmFirmwareUpdateInfo, &CDecoderInfoContainer::OnFirmwareUpdateInfo},
    {kDmFPGAInfos, &CDecoderInfoContainer::OnFPGAInfo},
    {kDmGPSInfo, &CDecoderInfoContainer::OnGPSInfo},
    {kDmLogInfo, &CDecoderInfoContainer::OnLogInfo},
    {kDmNTPInfo, &CDecoderInfoContainer::OnNTPInfo},
    {kDmResendDataInfo, &CDecoderInfoContainer::OnResendDataInfo},
    {kDmSystemInfo, &CDecoderInfoContainer::OnSystemInfo},
    {kDmVersionInfo, &CDecoderInfoContainer::OnVersionInfo},
};
}  // namespace

bool CDecoderInfoContainer::HandleMessage(CMessage& message) { return HandleByTable(*this, kInfoMessages, message); }

void CDecoderInfoContainer::AddMessageIds(std::vector<uint32_t>& ids) const { AddTableIds(kInfoMessages, ids); }
