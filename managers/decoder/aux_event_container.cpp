#include "managers/decoder/aux_event_container.h"

#include <algorithm>
#include <vector>

#include "managers/decoder/decoder_protocol.h"

CAuxEventContainer::CAuxEventContainer(CReportTarget<CDMEventDataObserver> target)
    : CAuxEventContainerBase(target, "aux-event", kDmAuxEvents, kDecoderManagerVersion) {}

CAuxEventContainer::~CAuxEventContainer() { latest_.RemoveAll(); }

void CAuxEventContainer::Notify(uint32_t kind, uint32_t request_id) {
  const CReportTarget<CDMEventDataObserver>& target = GetTarget();
  List list;
  if (kind == VKR_KIND_CLEARED) {
    target.Report(&CDMEventDataObserver::OnAuxEvents, kind, request_id, list);
    latest_.RemoveAll();
    return;
  }
  GetNotifyList(kind, list);
  if (GetCaching() != 0) {
    if (kind == VKR_KIND_ALLDATA || kind == VKR_KIND_INSERTED) {
      for (CDMAuxEvent* event : list) {
        if (!event) break;
        const qbx_auxevent_t* r = event->GetRecord();
        if (r->flags & CDMAuxEvent::kFlagIndexed)
          latest_.SetAt(IndexKey(r->decoderid, static_cast<uint8_t>(r->flags)), event);
      }
    } else if (kind == VKR_KIND_DELETED) {
      ForgetDeleted(list);
    }
  }
  const uint64_t resets = GetResetCount();
  target.ReportUntil([&] { return GetResetCount() != resets; }, &CDMEventDataObserver::OnAuxEvents, kind, request_id,
                     list);
}

// By pointer, not by the deleted event's fields: the delete (or an earlier
// update) may have read another decoder or flags byte into it. The key
// stays empty: an older event of the key is not the latest one the manager
// reported.
void CAuxEventContainer::ForgetDeleted(const List& deleted) {
  if (deleted.IsEmpty() || latest_.IsEmpty()) return;
  std::vector<const CDMAuxEvent*> doomed(deleted.begin(), deleted.end());
  std::sort(doomed.begin(), doomed.end());
  std::vector<int64_t> keys;
  for (const auto& entry : latest_)
    if (std::binary_search(doomed.begin(), doomed.end(), static_cast<const CDMAuxEvent*>(entry.second)))
      keys.push_back(entry.first);
  for (int64_t key : keys) latest_.Remove(key);
}
