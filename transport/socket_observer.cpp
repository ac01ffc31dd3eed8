/*
 * Decodes socket notifications from a message body and passes them on as event calls on the
 * observer. DispatchNotification subtracts the base from the message id to choose an unpacker;
 * each unpacker reads its fields in the order they were written, then lets Check decide once
 * whether the reads succeeded. Connection records are changed around the event calls, so a handler
 * can still look up the connection it is told about.
 */
#include "transport/socket_observer.h"

#include "foundation/trace.h"
#include "platform/net_address.h"

bool CHWLSocketObserver::Check(const CMessage& message, const char* what) {
  if (!message.HasFailed()) return true;
  LogSdk("CHWLSocketObserver::Unpack%s(): notification 0x%08X too short, dropped\r\n", what, message.GetId());
  return false;
}

void CHWLSocketObserver::UnpackAccepted(CMessage& message) {
  uint32_t id = 0, address = 0;
  uint16_t port = 0;
  message.ReadUInt32(id).ReadUInt32(address).ReadUInt16(port);
  if (!Check(message, "Accepted")) return;
  char host[CHWLConnection::kHostSize];
  // The record is stored before OnAccepted, so the handler already finds it under this id.
  platform::FormatIPv4(address, host, sizeof(host));
  PutConnection(id, host, port, address);
  OnAccepted(id);
}

void CHWLSocketObserver::UnpackOpened(CMessage& message) {
  uint32_t id = 0, address = 0;
  message.ReadUInt32(id).ReadUInt32(address);
  if (!Check(message, "Opened")) return;
  // An id without a record is dropped silently, so OnOpened is called only for known connections.
  CHWLConnection* record = FindConnection(id);
  if (!record) return;
  record->address = address;
  OnOpened(id);
}

void CHWLSocketObserver::UnpackFailed(CMessage& message) {
  uint32_t id = 0;
  message.ReadUInt32(id);
  if (!Check(message, "Failed")) return;
  if (!FindConnection(id)) return;
  // The handler runs before the removal and can still read the record.
  OnFailed(id);
  RemoveConnection(id);
}

void CHWLSocketObserver::UnpackClosed(CMessage& message) {
  uint32_t id = 0;
  message.ReadUInt32(id);
  if (!Check(message, "Closed")) return;
  // Unlike UnpackFailed, this reports the close even when no record exists for the id.
  OnClosed(id);
  RemoveConnection(id);
}

void CHWLSocketObserver::UnpackData(CMessage& message) {
  uint32_t id = 0, count = 0;
  message.ReadUInt32(id).ReadUInt32(count);
  if (!Check(message, "Data")) return;
  // With 10 bytes announced and 6 present, nothing is delivered, not even the 6.
  if (count > message.GetRemaining()) {
    LogSdk("CHWLSocketObserver::UnpackData(): %u bytes announced, %u present, dropped\r\n", count,
           message.GetRemaining());
    return;
  }
  // The pointer leads into the message's own buffer, so a handler that needs the bytes later must
  // copy them.
  OnData(id, message.GetData() + message.GetPosition(), count);
}

void CHWLSocketObserver::UnpackTimer(CMessage& message) {
  uint64_t time = 0;
  message.ReadUInt64(time);
  if (!Check(message, "Timer")) return;
  OnTimer(time);
}

void CHWLSocketObserver::UnpackStatistics(CMessage& message) {
  uint16_t port = 0;
  uint32_t n = 0;
  message.ReadUInt16(port).ReadUInt32(n);
  if (!Check(message, "Statistics")) return;
  StatisticsMap sets;
  // Every set takes bytes: a count beyond what is left ends at the end.
  for (uint32_t i = 0; i < n && message.GetRemaining() > 0 && !message.HasFailed(); ++i) {
    CParameters* set = new CParameters();
    set->SerializeBinary(message, true);
    uint32_t id = 0;
    // A set cut short or without a usable connection id is freed here, since the map never
    // receives it.
    if (message.HasFailed() || !set->HasKey("connectionid") || !set->GetUInt("connectionid", id)) {
      delete set;
      continue;
    }
    // When an id occurs twice, the later set wins.
    sets.DeleteKey(id);
    sets.SetAt(id, set);
  }
  if (message.HasFailed()) LogSdk("CHWLSocketObserver::UnpackStatistics(): notification cut short, read in part\r\n");
  OnStatistics(port, sets);
  sets.DeleteAll();
}

bool CHWLSocketObserver::DispatchNotification(CMessage& message, uint32_t base) {
  uint32_t id = message.GetId();
  // Without this test the unsigned subtraction would wrap for ids below the base.
  if (id < base) return false;
  switch (id - base) {
    // True means the id was recognised, even if the unpacker dropped the body.
    case CHWLSocketServer::kNotifyAccepted: UnpackAccepted(message); return true;
    case CHWLSocketServer::kNotifyOpened: UnpackOpened(message); return true;
    case CHWLSocketServer::kNotifyFailed: UnpackFailed(message); return true;
    case CHWLSocketServer::kNotifyClosed: UnpackClosed(message); return true;
    case CHWLSocketServer::kNotifyData: UnpackData(message); return true;
    case CHWLSocketServer::kNotifyTimer: UnpackTimer(message); return true;
    case CHWLSocketServer::kNotifyStatistics: UnpackStatistics(message); return true;
    default: return false;
  }
}
