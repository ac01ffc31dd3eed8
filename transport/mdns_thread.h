// CMDNSThread: the discovery thread of one library instance. It browses
// DNS-SD service types, resolves every instance a browse reports, queries
// the instance's IPv4 address (A record) and TXT record, and posts to its
// owner, as message base + n with the notification service as destination:
//   0 started (empty body)
//   4 an instance was found or its data changed (CAvailableService form)
//   5 an instance was lost (its last known CAvailableService form)
// Requests on its queue: 1 register (u8 1) or unregister (u8 0), text type,
// text domain, u16 port, parameter set; 2 update the registration's TXT
// record, text type, text domain, u16 port, parameter set; 3 start (u8 1) or
// stop (u8 0) browsing, text type, text domain.
//
// An instance announced several times (avahi announces it once per protocol)
// is reported lost only when its last announcement is removed. The thread
// waits on the DNS-SD sockets with poll() for at most 2 s, then pauses
// 100 ms; before each DNSServiceProcessResult the socket is polled again, so
// that a call never blocks the thread. A request, and Stop, cut both waits
// short. A reply that carries an error ends its operation: a failed browse
// ends as if stopped (its instances go without a lost notification), a
// failed resolution or query ends alone.
//
// CMDNSClient is one entry of the thread: a browse, a registration (both
// with an empty name) or an instance, with the DNS-SD references and their
// sockets. The thread owns its entries and every reference in them.
//
// Threads: construction, SetRegistration, Start, Stop and destruction on the
// owner's thread; Post from any thread; the rest, every DNS-SD call and every
// reply, on the discovery thread.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/object_vector.h"
#include "foundation/parameters.h"
#include "transport/available_service.h"
#include "transport/dnssd_api.h"
#include "transport/message_thread.h"

class CMDNSThread;

class CMDNSClient : public CAvailableService {
 public:
  static constexpr size_t kTxtBufferSize = 2048;

  // The id comes from the name (CAvailableService::IdFromName).
  CMDNSClient(CMDNSThread* owner, const std::string& name, const std::string& type, const std::string& domain);
  ~CMDNSClient() override = default;
  CMDNSClient(const CMDNSClient&) = delete;
  CMDNSClient& operator=(const CMDNSClient&) = delete;

  CMDNSThread* GetOwner() const { return owner_; }
  int GetMainSocket() const { return main_fd_; }
  int GetAddressSocket() const { return address_fd_; }
  int GetTxtSocket() const { return txt_fd_; }
  uint32_t GetAnnouncements() const { return announcements_; }

 private:
  friend class CMDNSThread;

  CMDNSThread* owner_;
  int main_fd_ = -1;
  int address_fd_ = -1;
  int txt_fd_ = -1;
  DNSServiceRef main_ref_ = nullptr;
  DNSServiceRef address_ref_ = nullptr;
  DNSServiceRef txt_ref_ = nullptr;
  // The registration's TXT record.
  uint8_t txt_buffer_[kTxtBufferSize] = {};
  uint16_t txt_length_ = 0;
  // Browse adds not yet removed (instance entries).
  uint32_t announcements_ = 0;
};

class CMDNSThread : public CHWLMessageThread {
 public:
  enum : uint32_t { kRequestRegister = 1, kRequestUpdateRegistration = 2, kRequestBrowse = 3 };
  enum : uint32_t { kNotifyStarted = 0, kNotifyFound = 4, kNotifyLost = 5 };
  static constexpr int kWaitMilliseconds = 2000;
  static constexpr int kPauseMilliseconds = 100;
  static constexpr size_t kRegistrationNameSize = 64;
  static constexpr size_t kErrorNameSize = 32;
  // Registration flags: no automatic renaming on a name conflict.
  static constexpr DNSServiceFlags kRegisterFlags = 0x8;
  // The long-lived-query flag of a TXT query. The DNS-SD client here refuses
  // it (kDNSServiceErr_Unsupported), and it has no effect on link-local
  // multicast anyway: queries are made with flags 0.
  static constexpr DNSServiceFlags kTxtQueryFlags = 0;

  // api: the DNS-SD calls (nullptr: the system's library); not owned.
  CMDNSThread(CBaseMessageQueue* owner, uint16_t notification_service, uint32_t notification_base,
              CDNSSDApi* api = nullptr);
  // Stops the thread, cancels every open reference, deletes the entries.
  ~CMDNSThread() override;

  // Registration name := name + " (" + the low 48 bits of id as 12
  // upper-case hexadecimal digits + ")", at most 63 characters; the
  // registration parameters := a copy. Before Start.
  void SetRegistration(const char* name, int64_t id, const CParameters& parameters);

  // The DNS-SD constant's name of an error code, or its decimal text (in a
  // buffer of the thread: discovery thread only).
  const char* DNSServiceErrorName(DNSServiceErrorType code);

  // TXT items into the service's map: keys of 15 characters at most (an item
  // the reader refuses is skipped), keys and values end at their first zero
  // byte, and the record ends before an item whose length runs past it.
  // Any thread, on a record it owns.
  static void ParseTxt(CDNSSDApi& api, CAvailableService& service, uint16_t length, const void* record);

  // Queues the request and cuts the thread's wait short, so that it is
  // handled at once rather than after the wait.
  void Post(CMessage* message) override;

 protected:
  void OnStart() override;
  void OnStop() override {}
  void OnIdle() override;
  CMessage* HandleMessage(CMessage* message) override;
  void WakeUp() override;

  // The socket step: one wait on every entry's sockets, then the replies.
  void ProcessSockets();

 private:
  friend class CMDNSThreadTestPeer;  // mdns_thread_test_peer.h
  void HandleBrowse(CMessage& message);
  void HandleRegister(CMessage& message);
  void HandleUpdateRegistration(CMessage& message);
  void StartBrowse(uint16_t source, const std::string& type, const std::string& domain);
  void StopBrowse(uint16_t source, const std::string& type, const std::string& domain);

  static void DNSSD_API OnBrowseReply(DNSServiceRef ref, DNSServiceFlags flags, uint32_t interface_index,
                                      DNSServiceErrorType error, const char* name, const char* type, const char* domain,
                                      void* context);
  static void DNSSD_API OnResolveReply(DNSServiceRef ref, DNSServiceFlags flags, uint32_t interface_index,
                                       DNSServiceErrorType error, const char* full_name, const char* host,
                                       uint16_t port, uint16_t txt_length, const unsigned char* txt, void* context);
  static void DNSSD_API OnQueryReply(DNSServiceRef ref, DNSServiceFlags flags, uint32_t interface_index,
                                     DNSServiceErrorType error, const char* full_name, uint16_t rrtype,
                                     uint16_t rrclass, uint16_t length, const void* data, uint32_t ttl, void* context);
  static void DNSSD_API OnRegisterReply(DNSServiceRef ref, DNSServiceFlags flags, DNSServiceErrorType error,
                                        const char* name, const char* type, const char* domain, void* context);
  void BrowseReply(DNSServiceRef ref, DNSServiceFlags flags, DNSServiceErrorType error, const char* name,
                   const char* type, const char* domain);
  void ResolveReply(CMDNSClient* entry, uint32_t interface_index, DNSServiceErrorType error, const char* full_name,
                    const char* host, uint16_t port, uint16_t txt_length, const unsigned char* txt);
  void QueryReply(CMDNSClient* entry, DNSServiceRef ref, DNSServiceFlags flags, DNSServiceErrorType error,
                  uint16_t rrtype, uint16_t length, const void* data);
  void RegisterReply(DNSServiceErrorType error, const char* name, const char* type, const char* domain);

  // Waits up to timeout for the wake pair (cut short by Stop), then drains it.
  void Pause(int timeout_ms);
  bool ProcessOne(int fd, DNSServiceRef ref, const char* what);
  void Notify(uint32_t n, CAvailableService& service);
  void Cancel(DNSServiceRef& ref, int& fd);
  void CancelAll(CMDNSClient& entry);
  // The entry of that name, type and domain (exact bytes), or nullptr.
  CMDNSClient* Find(const std::string& name, const std::string& type, const std::string& domain) const;
  void Delete(CMDNSClient* entry);
  void BuildTxt(CMDNSClient& entry, const CParameters& request);
  bool IsEntry(const CMDNSClient* entry) const;

  uint16_t notification_service_;
  uint32_t notification_base_;
  CParameters registration_parameters_;
  uint32_t interface_index_ = 0;
  std::string registration_name_ = "Uninitialized";
  CObjectVector<CMDNSClient> entries_;
  CDNSSDApi* api_;
  int wake_read_ = -1;
  int wake_write_ = -1;
  char error_name_[kErrorNameSize] = {};
  // The line that a browse failed for want of the daemon is written once.
  bool no_daemon_told_ = false;
};
