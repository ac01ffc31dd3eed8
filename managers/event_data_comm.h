// CEventDataComm<TObserver, TEventData>: the layer of a manager comm whose
// manager has event data (appliance, decoder and beacon managers): the
// event datas by id, made, found, routed to, walked and freed here. The
// event data type is a CEventData (managers/event_data.h) of the manager.
//
// Ownership: the comm owns its event datas.
//
// Application thread only; no locks.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/object_map.h"
#include "managers/system_setup_following.h"

template <typename TObserver, typename TEventData>
class CEventDataComm : public CSystemSetupFollowing<TObserver> {
 public:
  void SetUserLevel(uint32_t level) override {
    this->user_level_ = level;
    for (const auto& entry : event_datas_) entry.second->SetUserLevel(level);
  }

  // A new event data with the next id (ids are never reused), the comm's
  // user level, the manager's address when known, and the current system
  // setup's subscriptions when one is current. The comm keeps it.
  TEventData* AllocEventData(int32_t observer_places) {
    uint32_t id = next_event_data_id_++;
    TEventData* event_data = new TEventData(id, this->sink_, observer_places);
    event_datas_.SetAt(id, event_data);
    event_data->SetUserLevel(this->user_level_);
    if (this->manager_address_ != kNoId) event_data->SetMessageHeader(this->service_, this->manager_address_);
    if (this->current_id_ != kNoId) event_data->Resubscribe(this->current_id_, true);
    return event_data;
  }
  // Withdraws the event data's subscriptions (when connected and a system
  // setup is current), then deletes it; false for an unknown id.
  bool FreeEventData(uint32_t event_data_id) {
    TEventData* event_data = event_datas_.Find(event_data_id);
    if (!event_data) return false;
    if (this->manager_address_ != kNoId && this->current_id_ != kNoId)
      event_data->Resubscribe(this->current_id_, false);
    event_datas_.Remove(event_data_id);
    delete event_data;
    return true;
  }
  TEventData* FindEventData(uint32_t event_data_id) const { return event_datas_.Find(event_data_id); }
  uint32_t GetEventDataCount() const { return event_datas_.GetCount(); }

 protected:
  CEventDataComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places,
                 uint16_t service, uint32_t version, uint32_t manager_word, uint32_t first_event_data_id)
      : CSystemSetupFollowing<TObserver>(sink, log_writer, client_name, observer_places, service, version,
                                         manager_word),
        next_event_data_id_(first_event_data_id) {}

  // Deletes the event datas, then every observer still attached forgets
  // the comm.
  void ReleaseAll() {
    event_datas_.DeleteAll();
    CCommLink<TObserver>::ReleaseAll();
  }

  // Hands the message to the event data its header names; an unknown one is
  // logged and the message deleted.
  void RouteToEventData(CMessage* message) {
    TEventData* event_data = event_datas_.Find(message->GetContainerId());
    if (!event_data) {
      LogSdk("[SDK] Received message 0x%08X for unknown container (%u)\n", message->GetId(), message->GetContainerId());
      delete message;
      return;
    }
    event_data->HandleMessage(message);
  }

  // fn (event data) for each, in ascending id order; the walk looks each id
  // up again, so an event data freed from inside is skipped.
  template <typename Fn>
  void ForEachEventData(Fn&& fn) {
    std::vector<uint32_t> ids;
    ids.reserve(event_datas_.GetCount());
    for (const auto& entry : event_datas_) ids.push_back(entry.first);
    for (uint32_t id : ids)
      if (TEventData* event_data = event_datas_.Find(id)) fn(event_data);
  }

 private:
  uint32_t next_event_data_id_;
  CObjectMap<uint32_t, TEventData> event_datas_;
};
