// CManagerCommFace: the one face that the appliance client sees of every
// manager comm, whatever the manager: it hands the comm the messages of its
// manager, the user level of each login and the changes of the connection,
// and walks its table of comms (service, accepted version word, comm) for
// every operation that concerns them all. A manager that does not follow
// the system setup or holds no edits keeps the do-nothing defaults.
//
// Application thread only; no locks.
#pragma once

#include <cstdint>

class CMessage;

class CManagerCommFace {
 public:
  virtual ~CManagerCommFace() = default;

  // Takes the message over (the comm deletes it or hands it on).
  virtual void OnMessage(CMessage* message) = 0;
  // The user level of the login; lower means more rights.
  virtual void SetUserLevel(uint32_t level) = 0;
  // Forgets the manager and everything it sent; with unsubscribe every
  // subscription counts as withdrawn (the wishes stay).
  virtual void Reset(bool unsubscribe) = 0;
  // The manager number and address its messages carry, before the manager
  // announces itself.
  virtual void SetMessageHeader(uint16_t /*manager*/, uint32_t /*address*/) {}
  // The connection was lost: the system setup is forgotten; the data stays
  // unless asked otherwise.
  virtual void UnsubscribeSystemSetup(bool /*reset_containers*/) {}
  virtual bool CommitAll(uint32_t /*request_id*/) { return true; }
  virtual void RollbackAll() {}

  // The object data of the manager's own data types (the client maps the
  // application's object-data codes onto them): subscribe or withdraw, the
  // rights of an operation (0 read, 1 insert, 2 update, 3 delete), and
  // whether all data has arrived. False for a type the manager lacks.
  virtual bool RequestData(bool /*on*/, uint32_t /*type*/, uint32_t /*request_id*/) { return false; }
  virtual bool IsAllowed(uint32_t /*type*/, uint32_t /*operation*/) const { return false; }
  virtual bool IsDataAvailable(uint32_t /*type*/) const { return false; }
};
