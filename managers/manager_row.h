// CManagerRow: what the shared comm layers need to know of one manager, as
// one row of numbers and texts: its service and protocol version, the ids of
// the messages every manager sends the same way (announcement, disconnect,
// address change, the system-setup reply), how it is subscribed and told,
// and the labels and texts of its connection log items. Each manager's
// protocol header gives its row; the comm skeleton (comm_link.h,
// system_setup_following.h, event_data_comm.h) reads nothing else of the
// manager.
//
// Constant data; any thread.
#pragma once

#include <cstdint>

struct CManagerRow {
  uint16_t service;
  uint32_t version;
  // The manager's word before any announcement.
  uint32_t initial_word;
  uint32_t connected;
  uint32_t disconnected;
  uint32_t address_changed;
  // The system-setup subscription and its reply; 0: the manager does not
  // follow system setups.
  uint32_t system_setup_subscribe;
  // The subscription carries an open time window after the id.
  bool subscription_window;
  // After a system-setup reply the observers hear of it before the
  // manager's data is asked for again (else after).
  bool observers_first;
  // A disconnect posts the client its notice.
  bool disconnect_notice;
  // The connect request (OnServiceAvailable) carries the version word.
  bool connect_request_carries_version;
  // The first event-data id (managers with event data).
  uint32_t first_event_data_id;
  // The connection watchdog's log items (CheckConnection): the label and
  // text while the manager is away, and once it is back.
  const char* not_connected_label;
  const char* not_connected_text;
  const char* connected_label;
  const char* connected_text;
};
