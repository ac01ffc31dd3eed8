// FakeDnssd: a stand-in for the DNS-SD client library behind CDNSSDApi, for
// the paths a real daemon cannot be made to take: failed calls, failed
// ProcessResult calls, malformed replies, replies in any order and number.
//
// Every operation the code under test starts is recorded as a Call and gets
// a real socket pair: a reply queued by the test makes the operation's socket
// readable, and ProcessResult delivers every reply then queued for it, in
// order, through the operation's reply function (as the system library may
// deliver several at once). Operations are numbered from 1 in start order.
// The TXT record readers are the system's.
//
// A ProcessResult on a socket with nothing to read would block the caller:
// the fake counts it (BlockingCalls) and returns an error instead.
//
// Threads: the code under test calls the CDNSSDApi operations from its own
// thread; the test queues replies and reads calls from another. Reply
// functions run on the calling thread without the fake's lock held.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "transport/dnssd_api.h"

class FakeDnssd : public CDNSSDApi {
 public:
  enum class Kind { kBrowse, kResolve, kQuery, kRegister };

  struct Call {
    int op = 0;
    Kind kind = Kind::kBrowse;
    DNSServiceFlags flags = 0;
    uint32_t interface_index = 0;
    std::string name;                   // resolve, register: instance name; query: record name
    std::string type;                   // browse, resolve, register
    std::string domain;                 // browse, resolve, register
    uint16_t rrtype = 0, rrclass = 0;   // query
    uint16_t port = 0;                  // register, host order
    std::string txt;                    // register: the TXT record
    bool open = true;                   // false once deallocated
    bool deallocated_in_reply = false;  // deallocated inside one of its own replies
    int socket = -1;                    // the read end it was given (closed when deallocated)
  };

  FakeDnssd();
  ~FakeDnssd() override;

  // The next start of that kind (for queries: of that record type, 0: any)
  // fails with error; with null_ref it returns 0 and no reference instead.
  void FailNext(Kind kind, DNSServiceErrorType error, uint16_t rrtype = 0, bool null_ref = false);
  // The next ProcessResult reads its byte, delivers nothing and returns
  // error; the replies stay queued for the next call.
  void FailNextProcessResult(DNSServiceErrorType error);

  // Replies for operation op (false when it is not open). Browse replies
  // name the browse's own type and domain unless given.
  bool BrowseReply(int op, bool add, const std::string& name, DNSServiceErrorType error = 0, const char* type = nullptr,
                   const char* domain = nullptr, uint32_t interface_index = 2);
  bool ResolveReply(int op, const std::string& full_name, const std::string& host, uint16_t port,
                    const std::string& txt, DNSServiceErrorType error = 0, uint32_t interface_index = 2);
  bool QueryReply(int op, bool add, uint16_t rrtype, const std::string& data, DNSServiceErrorType error = 0);
  bool RegisterReply(int op, DNSServiceErrorType error, const std::string& name);

  // While held, queued replies do not make their sockets readable; Release
  // makes every socket with replies readable at once.
  void Hold();
  void Release();
  // The next ProcessResult waits at the gate until OpenGate.
  void CloseGate();
  bool WaitAtGate(std::chrono::milliseconds timeout);
  void OpenGate();

  std::vector<Call> Calls();
  // The number of the latest operation of that kind whose name (browse:
  // type) is key, or 0.
  int Find(Kind kind, const std::string& key);
  // Waits until such an operation with a number above after exists: its
  // number, or 0 at the deadline.
  int WaitFor(Kind kind, const std::string& key, int after = 0,
              std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool WaitClosed(int op, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool IsOpen(int op);
  // The read end of an operation's socket pair (-1 for an unknown one).
  int Socket(int op);
  int OpenCount();
  int BlockingCalls();
  int ProcessCalls();

  // CDNSSDApi.
  DNSServiceErrorType Browse(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interface_index, const char* type,
                             const char* domain, DNSServiceBrowseReply reply, void* context) override;
  DNSServiceErrorType Resolve(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interface_index, const char* name,
                              const char* type, const char* domain, DNSServiceResolveReply reply,
                              void* context) override;
  DNSServiceErrorType QueryRecord(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interface_index,
                                  const char* full_name, uint16_t rrtype, uint16_t rrclass,
                                  DNSServiceQueryRecordReply reply, void* context) override;
  DNSServiceErrorType Register(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interface_index, const char* name,
                               const char* type, const char* domain, const char* host, uint16_t port_network_order,
                               uint16_t txt_length, const void* txt, DNSServiceRegisterReply reply,
                               void* context) override;
  DNSServiceErrorType UpdateRecord(DNSServiceRef ref, DNSRecordRef record, DNSServiceFlags flags, uint16_t length,
                                   const void* data, uint32_t ttl) override;
  int RefSockFD(DNSServiceRef ref) override;
  DNSServiceErrorType ProcessResult(DNSServiceRef ref) override;
  void RefDeallocate(DNSServiceRef ref) override;

  // Record of UpdateRecord calls: the TXT record of each.
  std::vector<std::string> Updates();
  void FailNextUpdate(DNSServiceErrorType error);

 private:
  struct Operation {
    Call call;
    void* reply = nullptr;  // the reply function, by kind
    void* context = nullptr;
    int read_fd = -1, write_fd = -1;
    bool in_reply = false;
    std::deque<std::function<void(DNSServiceRef)>> pending;
  };
  struct Failure {
    Kind kind;
    DNSServiceErrorType error;
    uint16_t rrtype;
    bool null_ref;
  };

  DNSServiceErrorType Start(Kind kind, DNSServiceRef* ref, Call call, void* reply, void* context, uint16_t rrtype);
  Operation* Get(DNSServiceRef ref);
  Operation* Get(int op);
  bool Queue(int op, std::function<void(DNSServiceRef)> deliver);
  static void Wake(Operation& operation);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Operation> operations_;
  std::vector<Failure> failures_;
  DNSServiceErrorType process_failure_ = 0;
  DNSServiceErrorType update_failure_ = 0;
  std::vector<std::string> updates_;
  bool held_ = false;
  bool gate_closed_ = false;
  bool at_gate_ = false;
  int blocking_calls_ = 0;
  int process_calls_ = 0;
};
