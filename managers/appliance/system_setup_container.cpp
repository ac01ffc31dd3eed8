/*
 * Turns appliance messages into cached system setups, time zones and one held picture, and sends
 * edits of them back. Incoming messages go through a small table for time zones and pictures and
 * otherwise to the base container. A received picture replaces the held one only once it has been
 * read whole, and is then reported to the observers. Edits go to a separate copy that waits for a
 * commit with a sender. Callbacks may reset the container or clear the picture, so counters taken
 * before a report decide whether to carry on after it.
 */
#include "managers/appliance/system_setup_container.h"

#include <cstring>
#include <vector>

#include "foundation/trace.h"
#include "managers/appliance/appliance_protocol.h"
#include "managers/appliance/record_text.h"
#include "transport/message_handlers.h"

CSystemSetupContainer::CSystemSetupContainer(CReportTarget<CAMCommObserver> target, CSystemSetupFollower* follower)
    : CSystemSetupContainerBase(target, "system-setup", kAmSystemSetups, kApplianceManagerVersion),
      follower_(follower) {}

void CSystemSetupContainer::Notify(uint32_t kind, uint32_t request_id) {
  List list;
  GetNotifyList(kind, list);
  const uint64_t resets = GetResetCount();
  // A reset inside an observer's callback frees the listed setups: nothing
  // reads them after it.
  auto reset_meanwhile = [&] { return GetResetCount() != resets; };
  GetTarget().ReportUntil(reset_meanwhile, &CAMCommObserver::OnSystemSetups, kind, request_id, list);
  if (follower_ && !reset_meanwhile()) follower_->AfterSystemSetups(kind, list);
}

namespace {
// The time zones and the picture (its subscription's answer and an update).
const CMessageHandler<CSystemSetupContainer> kSetupExtras[] = {
    {kAmTimezones, &CSystemSetupContainer::OnTimezones},
    {kAmPictureSubscribe, &CSystemSetupContainer::OnPicture},
    {kAmPicture, &CSystemSetupContainer::OnPicture},
};
}  // namespace

bool CSystemSetupContainer::HandleMessage(CMessage& message) {
  // The table is tried first, and the base sees only what it does not take. A handler added to the
  // table is also announced through AddMessageIds, which walks the same table.
  return HandleByTable(*this, kSetupExtras, message) || CSystemSetupContainerBase::HandleMessage(message);
}

void CSystemSetupContainer::AddMessageIds(std::vector<uint32_t>& ids) const {
  CSystemSetupContainerBase::AddMessageIds(ids);
  AddTableIds(kSetupExtras, ids);
}

CSystemSetupContainer::~CSystemSetupContainer() {
  timezones_.DeleteAll();
  edited_picture_.reset();
  picture_.reset();
}

void CSystemSetupContainer::NotifyObserver(CAMCommObserver* observer) {
  // Until the list is available the observer gets nothing, not even a held picture. The picture is
  // looked up after the base's call, so one dropped during the list callback is not replayed.
  if (!observer || !IsAvailable()) return;
  CSystemSetupContainerBase::NotifyObserver(observer);
  if (picture_) observer->OnSystemSetupPicture(VKR_KIND_ALLDATA, picture_.get(), 0);
}

// Takes the message over in both cases: without a sender it is deleted here, so a caller must not
// touch it afterwards.
void CSystemSetupContainer::Post(CMessage* message) {
  if (CBaseMessageQueue* sender = GetSender())
    sender->Post(message);
  else
    delete message;
}

void CSystemSetupContainer::Commit(uint32_t request_id) {
  CSystemSetupContainerBase::Commit(request_id);
  // Like the lists, the edited picture waits for a sender.
  if (!edited_picture_ || !GetSender()) return;
  CMessage* message = NewMessage(kAmPicture, 0, 0);
  // The cast picks the picture base of the edited copy, whose binary form is what goes out. The
  // held picture is left as it was; it changes only when a picture message arrives.
  WriteObject(*message, static_cast<CAMSystemSetupPicture&>(*edited_picture_));
  Post(message);
  edited_picture_.reset();
}

void CSystemSetupContainer::Rollback() {
  CSystemSetupContainerBase::Rollback();
  edited_picture_.reset();
}

void CSystemSetupContainer::RequestTimezones(uint32_t which) {
  if (!GetSender()) return;
  CMessage* message = NewMessage(kAmTimezones, 0, 0);
  message->WriteUInt32(which);
  Post(message);
}

void CSystemSetupContainer::OnTimezones(CMessage& message) {
  uint32_t count = 0;
  message.ReadUInt32(count);
  std::vector<std::unique_ptr<CAMTimezone>> received;
  // The count comes from the message, so it is checked against the bytes left before reserve
  // allocates for it. The product is taken in 64 bits, as a count of 0xFFFFFFFF would wrap in 32.
  // With a count of 2 and one byte left, the list is refused here.
  if (!message.HasFailed() && static_cast<uint64_t>(count) * CAMTimezone::kMinimumSize <= message.GetRemaining()) {
    received.reserve(count);
    for (uint32_t i = 0; i < count && !message.HasFailed(); ++i) {
      received.emplace_back(new CAMTimezone());
      received.back()->SerializeBinary(message, true);
    }
  } else {
    message.MarkFailed();
  }
  if (message.HasFailed()) {
    LogSdk("[SDK] The time-zone list of message 0x%08X runs past the end of its body; dropped.\n", message.GetId());
    return;
  }
  // The held time zones go only now that the whole reply has been read; a failure above leaves
  // them in place.
  timezones_.DeleteAll();
  for (auto& timezone : received) {
    const qbx_timezone_t* record = timezone->GetRecord();
    std::string name = am_text::Field(record->name, sizeof(record->name));
    // A name may occur twice in one reply. The earlier entry is deleted first, so the later one
    // wins.
    timezones_.DeleteKey(name);
    timezones_.SetAt(name, timezone.release());
  }
}

CAMTimezone* CSystemSetupContainer::FindTimezone(const char* name) const {
  return name ? timezones_.Find(name) : nullptr;
}

// Goes from the setup id to the setup's time-zone name, and from there to the held time zone. If
// zone "a" has 3600 s from 0 and 7200 s from second 1000, a setup naming it gets 3600000000 at
// 999999999 and 7200000000 at 1000000000.
int64_t CSystemSetupContainer::GetTimezoneCorrection(uint32_t system_setup_id, int64_t utc_time) {
  CAMSystemSetup* setup = Find(system_setup_id);
  if (!setup) return 0;
  const qbx_systemsetup_t* record = setup->GetRecord();
  CAMTimezone* timezone = timezones_.Find(am_text::Field(record->timezoneid, sizeof(record->timezoneid)));
  return timezone ? timezone->GetCorrection(utc_time) : 0;
}

void CSystemSetupContainer::RequestPicture(bool subscribe, uint32_t system_setup_id, int64_t time,
                                           uint32_t request_id) {
  // The wish is noted even when nothing can be sent. The subscribed flag below changes only along
  // with a message, so a repeated call sends nothing while a call without a sender can be made
  // again later.
  picture_requested_ = subscribe;
  if (subscribe == picture_subscribed_ || system_setup_id == kNoId || !GetSender()) return;
  picture_subscribed_ = subscribe;
  CMessage* message = NewMessage(kAmPictureSubscribe, request_id, 0);
  message->WriteUInt32(system_setup_id).WriteInt64(time).WriteInt64(time).WriteUInt32(0).WriteUInt8(subscribe ? 1 : 0);
  Post(message);
}

void CSystemSetupContainer::OnPicture(CMessage& message) {
  uint32_t system_setup_id = 0;
  message.ReadUInt32(system_setup_id);
  std::unique_ptr<CAMSystemSetupPicture> created;
  uint32_t kind = VKR_KIND_UPDATED;
  if (!picture_) {
    created.reset(new CAMSystemSetupPicture(system_setup_id));
    kind = VKR_KIND_ALLDATA;
  }
  CAMSystemSetupPicture* picture = created ? created.get() : picture_.get();
  // A body holding just the id is accepted: as a first picture, id 4 alone gives an empty picture
  // of setup 4.
  if (!message.HasFailed() && message.GetRemaining() > 0) picture->SerializeBinary(message, true);
  if (message.HasFailed()) {
    LogSdk("[SDK] The picture of message 0x%08X runs past the end of its body; dropped.\n", message.GetId());
    return;
  }
  if (created) picture_ = std::move(created);
  if (kind == VKR_KIND_ALLDATA)
    LogSdk("[SDK] System-setup picture (%u bytes) has been received.\n", picture_->GetDataLength());
  CAMSystemSetupPicture* reported = picture_.get();
  uint32_t request_id = message.GetRequestId();
  // A receiver that drops the picture (a system-setup switch from inside)
  // frees it: the others are spared.
  const uint64_t clears = picture_clears_;
  GetTarget().ReportUntil([&] { return picture_clears_ != clears; }, &CAMCommObserver::OnSystemSetupPicture, kind,
                          reported, request_id);
}

void CSystemSetupContainer::ClearPicture() {
  // The new count also stops an OnPicture report that is still running. If this call makes it 1
  // and a receiver clears again, it becomes 2 and the outer call leaves the members alone.
  const uint64_t clears = ++picture_clears_;
  CAMSystemSetupPicture* reported = picture_.get();
  GetTarget().ReportUntil([&] { return picture_clears_ != clears; }, &CAMCommObserver::OnSystemSetupPicture,
                          VKR_KIND_CLEARED, reported, kNoId);
  // A clear from inside a receiver has done the rest.
  if (picture_clears_ != clears) return;
  if (picture_) picture_->ClearData();
  edited_picture_.reset();
  picture_.reset();
  picture_subscribed_ = false;
}

CAMModifySystemSetupPicture* CSystemSetupContainer::UpdatePicture() {
  if (!picture_) return nullptr;
  // Further calls return the same pending copy, so edits add up until a commit, rollback or clear.
  // A picture received meanwhile does not alter it.
  if (!edited_picture_) {
    edited_picture_.reset(new CAMModifySystemSetupPicture());
    edited_picture_->CopyFrom(*picture_);
  }
  return edited_picture_.get();
}

// Matches the pending edit only: once that is committed or rolled back, there is nothing left for
// a handle to match.
CAMModifySystemSetupPicture* CSystemSetupContainer::GetModifyPicture(const void* handle) const {
  if (!handle || !edited_picture_ || edited_picture_->GetModifyHandle() != handle) return nullptr;
  return edited_picture_.get();
}
