// CMDNSLayer: the library instance's handle on its discovery thread. It
// starts and stops the thread, turns browse and registration calls into
// requests posted to it, and unpacks the thread's found and lost
// notifications into two virtual operations that the library instance
// implements (here they do nothing).
//
// Threads: the layer lives on the application's thread; it shares only the
// two queues with the discovery thread.
#pragma once

#include <cstdint>

#include "foundation/parameters.h"
#include "transport/available_service.h"
#include "transport/dnssd_api.h"
#include "transport/mdns_thread.h"

class CMDNSLayer {
 public:
  CMDNSLayer() = default;
  // Stops the thread.
  virtual ~CMDNSLayer();
  CMDNSLayer(const CMDNSLayer&) = delete;
  CMDNSLayer& operator=(const CMDNSLayer&) = delete;

  // Stops a running thread, then creates one that posts to owner (service
  // number and base id of its notifications), gives it the registration
  // name, id and parameters and the log level, and starts it. False when the
  // thread cannot start.
  bool Start(CBaseMessageQueue* owner, uint32_t log_level, uint16_t notification_service, uint32_t notification_base,
             const char* registration_name, int64_t registration_id, const CParameters& registration_parameters);
  // Stops and deletes the thread (stop request, then join); nothing without one.
  void Stop();

  // Requests to the thread; nothing without one.
  void Browse(uint8_t start, const char* type, const char* domain);
  void Register(uint8_t flag, const char* type, const char* domain, uint16_t port, const CParameters& parameters);
  void UpdateRegistration(const char* type, const char* domain, uint16_t port, const CParameters& parameters);

  // Reads the record of a found (lost) notification and calls OnServiceFound
  // (OnServiceLost) with it; a body cut short is dropped with a trace line.
  void UnpackServiceFound(CMessage& message);
  void UnpackServiceLost(CMessage& message);

  // The DNS-SD calls of the threads that Start makes from now on (nullptr:
  // the system's library); not owned. For tests.
  void SetServiceApi(CDNSSDApi* api) { api_ = api; }
  CMDNSThread* GetDiscoveryThread() const { return thread_; }

 protected:
  virtual void OnServiceFound(const CAvailableService& service);
  virtual void OnServiceLost(const CAvailableService& service);

 private:
  bool Unpack(CMessage& message, const char* what, CAvailableService& service);

  CMDNSThread* thread_ = nullptr;
  CDNSSDApi* api_ = nullptr;
};
