// CHWLSocketObserver: a socket layer that is told of every socket event. Its
// unpackers turn the server's notifications (notification base + n) back
// into calls of the event operations, keeping the records in step: an
// accepted socket gets a record, an opened one its address, a failed or
// closed one loses its record. DispatchNotification picks the unpacker for a
// notification id.
//
// Notification bodies come from the server thread, but each is read with the
// buffer's checked readers: a body that is too short is dropped with a trace
// line, and a data count is never trusted beyond the bytes present.
//
// Threads: the owner's thread, which pumps the notifications.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/object_map.h"
#include "foundation/parameters.h"
#include "transport/socket_layer.h"

class CHWLSocketObserver : public CHWLSocketLayer {
 public:
  using StatisticsMap = CObjectMap<uint32_t, CParameters>;

  CHWLSocketObserver() = default;
  ~CHWLSocketObserver() override = default;

  virtual void OnAccepted(uint32_t id) { (void)id; }
  virtual void OnOpened(uint32_t id) { (void)id; }
  virtual void OnFailed(uint32_t id) { (void)id; }
  virtual void OnClosed(uint32_t id) { (void)id; }
  virtual void OnData(uint32_t id, const uint8_t* bytes, size_t count) = 0;
  virtual void OnTimer(uint64_t time) { (void)time; }
  // The sets by connection id live for this call.
  virtual void OnStatistics(uint16_t listening_port, StatisticsMap& sets) {
    (void)listening_port;
    (void)sets;
  }

  void UnpackAccepted(CMessage& message);
  void UnpackOpened(CMessage& message);
  void UnpackFailed(CMessage& message);
  void UnpackClosed(CMessage& message);
  void UnpackData(CMessage& message);
  void UnpackTimer(CMessage& message);
  void UnpackStatistics(CMessage& message);

  // Calls the unpacker that matches base + n; false (message untouched) for
  // an id that is no socket notification. The caller keeps the message.
  bool DispatchNotification(CMessage& message, uint32_t base);

 private:
  // False, with the trace line, when the body was too short.
  static bool Check(const CMessage& message, const char* what);
};
