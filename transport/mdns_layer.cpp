/*
 * Runs one discovery thread for the library instance and exchanges messages with it. Requests are
 * packed field by field, in the order in which the thread's handlers read them, and posted to its
 * queue. Notifications travel the other way through the owner's queue and are unpacked into a
 * service record before the virtual operation gets it. Start has to come first, since a request
 * without a thread is dropped silently.
 */
#include "transport/mdns_layer.h"

#include "foundation/buffer.h"
#include "foundation/trace.h"

CMDNSLayer::~CMDNSLayer() { Stop(); }

bool CMDNSLayer::Start(CBaseMessageQueue* owner, uint32_t log_level, uint16_t notification_service,
                       uint32_t notification_base, const char* registration_name, int64_t registration_id,
                       const CParameters& registration_parameters) {
  Stop();
  thread_ = new CMDNSThread(owner, notification_service, notification_base, api_);
  // Name, parameters and log level are set before the thread runs, so its first request already
  // sees them.
  thread_->SetRegistration(registration_name, registration_id, registration_parameters);
  thread_->SetLogLevel(static_cast<int32_t>(log_level));
  return thread_->Start();
}

void CMDNSLayer::Stop() {
  if (!thread_) return;
  thread_->Stop();
  delete thread_;
  // Cleared so that a second Stop, such as the destructor's after an explicit one, finds nothing
  // to delete.
  thread_ = nullptr;
}

void CMDNSLayer::Browse(uint8_t start, const char* type, const char* domain) {
  if (!thread_) return;
  CMessage* m = new CMessage(CMDNSThread::kRequestBrowse, 0, 0, 0);
  m->WriteUInt8(start).WriteCString(type).WriteCString(domain);
  thread_->Post(m);
}

void CMDNSLayer::Register(uint8_t flag, const char* type, const char* domain, uint16_t port,
                          const CParameters& parameters) {
  if (!thread_) return;
  CMessage* m = new CMessage(CMDNSThread::kRequestRegister, 0, 0, 0);
  m->WriteUInt8(flag).WriteCString(type).WriteCString(domain).WriteUInt16(port);
  parameters.WriteBinary(*m);
  thread_->Post(m);
}

void CMDNSLayer::UpdateRegistration(const char* type, const char* domain, uint16_t port,
                                    const CParameters& parameters) {
  if (!thread_) return;
  CMessage* m = new CMessage(CMDNSThread::kRequestUpdateRegistration, 0, 0, 0);
  m->WriteCString(type).WriteCString(domain).WriteUInt16(port);
  parameters.WriteBinary(*m);
  thread_->Post(m);
}

bool CMDNSLayer::Unpack(CMessage& message, const char* what, CAvailableService& service) {
  // The id stands first in the body and enters the record through its constructor; ReadObject
  // takes what follows, and is skipped when even the id was cut short.
  uint64_t id = 0;
  message.ReadUInt64(id);
  service = CAvailableService(id);
  if (!message.HasFailed()) ReadObject(message, service);
  if (!message.HasFailed()) return true;
  LogSdk("[SDK] Notification '%s' cut short (%u bytes); it is dropped.\n", what, message.GetLength());
  return false;
}

void CMDNSLayer::UnpackServiceFound(CMessage& message) {
  CAvailableService service;
  if (Unpack(message, "service found", service)) OnServiceFound(service);
}

void CMDNSLayer::UnpackServiceLost(CMessage& message) {
  CAvailableService service;
  if (Unpack(message, "service lost", service)) OnServiceLost(service);
}

void CMDNSLayer::OnServiceFound(const CAvailableService&) {}

void CMDNSLayer::OnServiceLost(const CAvailableService&) {}
