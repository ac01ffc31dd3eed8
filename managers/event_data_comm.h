// CEventDataComm<TObserver, TEventData>: the layer of a manager comm whose
// manager has event data (appliance, decoder and beacon managers): the
// event datas by id, made, found, routed to, walked and freed here. The
// event data type is a CEventData (managers/event_data.h) of the manager.
//
// The messages routed to the event datas are exactly those their containers
// take (the event data's table, made once per manager); the event-data id
// of the header picks the event data. When the manager announces itself
// each event data is reset and takes the new address; after a system-setup
// reply each asks for its data again.
//
// Ownership: the comm owns its event datas.
//
// Application thread only; no locks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/object_map.h"
#include "managers/system_setup_following.h"

template <typename TObserver, typename TEventData>
class CEventDataComm : public CSystemSetupFollowing<TObserver> {
 public:
  void SetUserLevel(uint32_t level) override {
    CSystemSetupFollowing<TObserver>::SetUserLevel(level);
    for (const auto& entry : event_datas_) entry.second->SetUserLevel(level);
  }

  // A new event data with the next id (ids are never reused), the comm's
  // user level, the manager's address when known, and the current system
  // setup's subscriptions when one is current. The comm keeps it.
  TEventData* AllocEventData(int32_t observer_places) {
    uint32_t id = next_event_data_id_++;
    TEventData* event_data = new TEventData(id, this->Sink(), observer_places);
    event_datas_.SetAt(id, event_data);
    event_data->SetUserLevel(this->GetUserLevel());
    if (this->IsConnected()) event_data->SetMessageHeader(this->GetService(), this->GetManagerAddress());
    if (this->GetCurrentSystemSetupId() != kNoId) event_data->Resubscribe(this->GetCurrentSystemSetupId(), true);
    return event_data;
  }
  // Withdraws the event data's subscriptions (when connected and a system
  // setup is current), then deletes it; false for an unknown id.
  bool FreeEventData(uint32_t event_data_id) {
    TEventData* event_data = event_datas_.Find(event_data_id);
    if (!event_data) return false;
    if (this->IsConnected() && this->GetCurrentSystemSetupId() != kNoId)
      event_data->Resubscribe(this->GetCurrentSystemSetupId(), false);
    event_datas_.Remove(event_data_id);
    delete event_data;
    return true;
  }

  // Whether the event datas take the id: the ids of their containers.
  static bool IsEventDataMessage(uint32_t id) {
    static const std::vector<uint32_t> ids = EventDataMessageIds<TEventData>();
    return std::binary_search(ids.begin(), ids.end(), id);
  }

 protected:
  CEventDataComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places,
                 const CManagerRow& row)
      : CSystemSetupFollowing<TObserver>(sink, log_writer, client_name, observer_places, row),
        next_event_data_id_(row.first_event_data_id) {}

  // Deletes the event datas, then every observer still attached forgets
  // the comm.
  void ReleaseAll() {
    event_datas_.DeleteAll();
    CCommLink<TObserver>::ReleaseAll();
  }

  // Each event data is reset and takes the manager's new address.
  void OnAnnounced() override {
    const uint16_t service = this->GetService();
    const uint32_t address = this->GetManagerAddress();
    ForEachEventData([service, address](TEventData* e) {
      e->Reset(true);
      e->SetMessageHeader(service, address);
    });
  }
  // Each event data asks for its data again.
  void ResubscribeData(uint32_t system_setup_id) override {
    ForEachEventData([system_setup_id](TEventData* e) { e->Resubscribe(system_setup_id, true); });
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
  friend class CEventDataCommTestPeer;

  // The event datas' messages go to the event data the header names; an
  // unknown one is logged and the message deleted.
  bool RouteElsewhere(CMessage* message) override {
    if (!IsEventDataMessage(message->GetId())) return false;
    TEventData* event_data = event_datas_.Find(message->GetContainerId());
    if (!event_data) {
      LogSdk("[SDK] Received message 0x%08X for unknown container (%u)\n", message->GetId(), message->GetContainerId());
      delete message;
      return true;
    }
    event_data->HandleMessage(message);
    return true;
  }

  uint32_t next_event_data_id_;
  CObjectMap<uint32_t, TEventData> event_datas_;
};
