#include "managers/decoder/passing_container.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "managers/decoder/decoder_protocol.h"
#include "transport/message.h"
#include "transport/message_handlers.h"

namespace {

// A strictly later UTC time replaces the stored passing; of two with the
// same time the one that came first stays.
template <typename K>
void KeepIfLater(CObjectMap<K, CDMPassing>& map, const K& key, CDMPassing* passing) {
  CDMPassing* stored = map.Find(key);
  if (!stored || passing->GetUtcTime() > stored->GetUtcTime()) map.SetAt(key, passing);
}

// The keys of the map whose entries point at one of the (sorted) doomed
// passings, removed from the map; ascending.
template <typename K>
std::vector<K> RemoveDoomed(CObjectMap<K, CDMPassing>& map, const std::vector<const CDMPassing*>& doomed) {
  std::vector<K> keys;
  for (const auto& entry : map)
    if (std::binary_search(doomed.begin(), doomed.end(), static_cast<const CDMPassing*>(entry.second)))
      keys.push_back(entry.first);
  for (const K& key : keys) map.Remove(key);
  return keys;
}

}  // namespace

CPassingContainer::CPassingContainer(CReportTarget<CDMEventDataObserver> target)
    : CPassingContainerBase(target, "passing", kDmPassings, kDecoderManagerVersion),
      first_contacts_(kDmFirstContacts, kDecoderManagerVersion),
      passing_info_(kDmPassingInfo, kDecoderManagerVersion) {}

CPassingContainer::~CPassingContainer() {
  latest_.RemoveAll();
  latest_on_loop_.RemoveAll();
  passing_infos_.DeleteAll();
}

void CPassingContainer::Reset(bool unsubscribe) {
  CPassingContainerBase::Reset(unsubscribe);
  latest_.RemoveAll();
  latest_on_loop_.RemoveAll();
  passing_infos_.DeleteAll();
  if (unsubscribe) {
    first_contacts_.ClearSubscribed();
    passing_info_.ClearSubscribed();
  }
}

void CPassingContainer::Notify(uint32_t kind, uint32_t request_id) {
  // The latest maps follow the cache before anyone hears of the change.
  if (kind != VKR_KIND_CLEARED && GetCaching() != 0) {
    if (kind == VKR_KIND_ALLDATA || kind == VKR_KIND_INSERTED)
      KeepLatest(NotifyListOf(kind));
    else if (kind == VKR_KIND_DELETED)
      ForgetDeleted(NotifyListOf(kind));
  }
  ReportList(GetTarget(), &CDMEventDataObserver::OnPassings, kind, request_id, GetFirstHearer());
  // Cleared: the maps pointed into the cache, which is gone after the
  // report.
  if (kind == VKR_KIND_CLEARED) {
    latest_.RemoveAll();
    latest_on_loop_.RemoveAll();
  }
}

namespace {
const CMessageHandler<CPassingContainer> kPassingExtras[] = {
    {kDmFirstContacts, &CPassingContainer::OnFirstContact},
    {kDmPassingInfo, &CPassingContainer::OnPassingInfo},
};
}  // namespace

bool CPassingContainer::HandleMessage(CMessage& message) {
  return HandleByTable(*this, kPassingExtras, message) || CPassingContainerBase::HandleMessage(message);
}

void CPassingContainer::AddMessageIds(std::vector<uint32_t>& ids) const {
  CPassingContainerBase::AddMessageIds(ids);
  AddTableIds(kPassingExtras, ids);
}

void CPassingContainer::KeepLatest(const List& list) {
  for (CDMPassing* passing : list) {
    if (!passing) break;
    uint32_t transponder = passing->GetTransponderId();
    KeepIfLater(latest_, transponder, passing);
    KeepIfLater(latest_on_loop_, LoopKey(transponder, passing->GetLoopId()), passing);
  }
}

// The entries are found by pointer, not by the deleted passing's fields: a
// delete (or an earlier update) may have read other ids into it.
void CPassingContainer::ForgetDeleted(const List& deleted) {
  if (deleted.IsEmpty() || (latest_.IsEmpty() && latest_on_loop_.IsEmpty())) return;
  std::vector<const CDMPassing*> doomed(deleted.begin(), deleted.end());
  std::sort(doomed.begin(), doomed.end());
  std::vector<uint32_t> keys = RemoveDoomed(latest_, doomed);
  std::vector<uint64_t> loop_keys = RemoveDoomed(latest_on_loop_, doomed);
  if (keys.empty() && loop_keys.empty()) return;
  // The deleted passings have left the cache already.
  for (CDMPassing* passing : GetCached()) {
    if (!passing) break;
    uint32_t transponder = passing->GetTransponderId();
    if (std::binary_search(keys.begin(), keys.end(), transponder)) KeepIfLater(latest_, transponder, passing);
    uint64_t loop_key = LoopKey(transponder, passing->GetLoopId());
    if (std::binary_search(loop_keys.begin(), loop_keys.end(), loop_key))
      KeepIfLater(latest_on_loop_, loop_key, passing);
  }
}

void CPassingContainer::OnFirstContact(CMessage& message) {
  CDMPassingFirstContact contact;
  ReadObject(message, contact);
  if (message.HasFailed()) {
    LogShortMessage(message);
    return;
  }
  CDMPassingFirstContact* reported = &contact;
  GetTarget().Report(&CDMEventDataObserver::OnPassingFirstContact, VKR_KIND_INSERTED, reported);
}

void CPassingContainer::OnPassingInfo(CMessage& message) {
  // Passing information is kept only while passings are cached.
  if (GetCaching() == 0) return;
  if (message.GetRemaining() < CPassingInfo::kBinarySize) {
    LogShortMessage(message);
    return;
  }
  uint64_t id = 0;
  message.ReadUInt64(id);
  std::unique_ptr<CPassingInfo> info(new CPassingInfo(id));
  ReadObject(message, *info);
  if (message.HasFailed()) {
    LogShortMessage(message);
    return;
  }
  uint32_t key = info->GetKey();
  passing_infos_.DeleteKey(key);
  CPassingInfo* kept = info.release();
  passing_infos_.SetAt(key, kept);
  GetTarget().Report(&CDMEventDataObserver::OnPassingInfo, VKR_KIND_INSERTED, kept);
}

bool CPassingContainer::RequestFirstContacts(bool on, uint32_t system_setup_id, int64_t from, int64_t to,
                                             uint32_t request_id, uint32_t event_data_id) {
  return first_contacts_.Request(on, system_setup_id, from, to, request_id, event_data_id, GetSender(), GetManager(),
                                 GetAddress());
}

bool CPassingContainer::RequestPassingInfo(bool on, uint32_t system_setup_id, int64_t from, int64_t to,
                                           uint32_t request_id, uint32_t event_data_id) {
  return passing_info_.Request(on, system_setup_id, from, to, request_id, event_data_id, GetSender(), GetManager(),
                               GetAddress());
}
