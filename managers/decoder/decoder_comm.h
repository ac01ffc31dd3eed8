// CDMComm: the client side of the decoder manager (service 3, protocol
// 1.0.66) for one appliance client, on the shared comm layers (link,
// system-setup following, event datas). It takes every message of that
// manager:
// it handles the connection, address-change, system-setup and diagnostic
// messages itself, hands the setup data to its setup containers, and routes
// event-data messages by the event-data id of their header to its event
// datas (CDMEventData). It keeps the manager's address, the current system
// setup, the user level and the event datas, tells its observers (up to the
// place count given at construction) of every change, and builds every
// message the manager gets from this client.
//
// A system-setup subscription asked for while another is pending is
// remembered: once the pending reply has come, the newest wish is
// subscribed, so that the decoder manager ends on the system setup the
// client asked for last.
//
// The setup data lives in five containers (decoders, I/O terminals, loops,
// transponders, transponder groups; setup_containers.h), registered as slots
// and data types 1 to 5. The comm checks the rights of every edit and
// command (the system setup first where the operation needs one, then the
// user level, then the data) and keeps, from every decoder notification,
// the decoder index by connection IP and the set of online decoders; a
// decoder that goes offline or is deleted while online is dropped from
// every event data (its statuses and information) once.
//
// Ownership: the comm owns its containers, event datas and diagnostic
// settings; it does not own its observers or its sink (the client), whose
// Post takes over every message the comm sends. OnMessage takes over the
// message it is given. The online set holds decoder ids, not objects (an
// all-data list frees the decoders it replaces while their ids stay).
//
// Application thread only; no locks. Observers are called synchronously
// and may call back into the comm.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "managers/comm_kinds.h"
#include "managers/decoder/decoder_comm_observer.h"
#include "managers/decoder/decoder_event_data.h"
#include "managers/decoder/diagnostic_settings.h"
#include "managers/decoder/setup_containers.h"
#include "managers/edit_rights.h"
#include "managers/event_data_comm.h"
#include "transport/message_handlers.h"
#include "transport/message_queue.h"

class CDMComm : public CKindsComm<CEventDataComm<CDMCommObserver, CDMEventData>, CDMKinds>,
                public CListHook<CDMDecoder> {
 public:
  using Kinds = CKindsComm<CEventDataComm<CDMCommObserver, CDMEventData>, CDMKinds>;

  CDMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places);
  ~CDMComm() override;
  CDMComm(const CDMComm&) = delete;
  CDMComm& operator=(const CDMComm&) = delete;

  // Decoder commands; each answers whether the command went out.
  // Connect by address: user level below 51; port at most 65535 and an
  // address other than 0; the loop or, failing that, the I/O terminal must
  // be known (its system setup goes with the command); refused when the
  // decoder at that address and port is online already.
  bool ConnectDecoder(uint32_t ip, uint32_t port, uint32_t loop_id, uint32_t ioterminal_id);
  // Connect a known decoder (the current system setup) and identify one:
  // no rights check; nothing is sent for a decoder the container lacks.
  bool ConnectDecoderById(int64_t id, uint32_t loop_id, uint32_t ioterminal_id);
  bool IdentifyDecoder(int64_t id, uint32_t first, int64_t second);
  // User level below 31; nothing is sent for a decoder the container lacks.
  bool DisconnectDecoder(int64_t id);
  // Outputs of an I/O terminal: a system setup current, user level below
  // 90, output and state or value at most 255, the terminal known (its own
  // system setup goes with the command).
  bool SetIOTerminalOutputState(uint32_t ioterminal_id, uint32_t output, uint32_t state);
  bool SetIOTerminalAnalogOutputDac(uint32_t ioterminal_id, uint32_t output, uint32_t value);

  // The decoder of the index at the connection IP.
  CDMDecoder* FindDecoderByIp(uint32_t ip) const;

 private:
  friend class CDMCommTestPeer;

  // The comm hears of every decoder list before the observers: the index
  // is rebuilt, the online set updated, and the decoders that went away are
  // dropped from every event data.
  void HearFirst(uint32_t kind, uint32_t request_id, CObjectVector<CDMDecoder>& list) override;
  // The diagnostic settings, by the table of the manager's own messages.
  bool HandleOwnMessage(CMessage& message) override;
  void OnDiagnosticSettings(CMessage& message);
  // The setup containers in the manager's leave order (when asked), then
  // the event datas.
  void OnSystemSetupLeft(bool reset_containers) override;
  // The containers, then the event datas, reset with the flag; index and
  // online set emptied.
  void ResetState(bool unsubscribe) override;

  void RebuildDecoderIndexes();
  void UpdateOnlineDecoders(uint32_t kind, CObjectVector<CDMDecoder>& list);

  bool SetOutput(bool dac, uint32_t ioterminal_id, uint32_t output, uint32_t value);

  CDMDiagnosticSettings diagnostic_settings_;
  // The cached decoders by connection IP (a later decoder in list order
  // wins), rebuilt from the cache on every decoder notification, which
  // comes before any cached decoder is freed, and emptied by every reset;
  // and the ids of the decoders online.
  std::map<uint32_t, CDMDecoder*> decoders_by_ip_;
  std::set<int64_t> online_decoders_;

  static const CMessageHandler<CDMComm> kOwnMessages[1];
};
