// CDNSSDApi: the DNS-SD client calls that the discovery thread makes, in one
// place. The class itself forwards each call to the system's DNS-SD client
// library (dns_sd.h); a test double derives from it and replaces the calls
// whose failures the daemon cannot be made to produce. The TXT record readers
// need no daemon; a double normally keeps them.
//
// Every call, and every reply it delivers, runs on the discovery thread; the
// object itself keeps no state, so one instance serves every thread.
#pragma once

#include <dns_sd.h>

#include <cstdint>

class CDNSSDApi {
 public:
  CDNSSDApi() = default;
  virtual ~CDNSSDApi() = default;
  CDNSSDApi(const CDNSSDApi&) = delete;
  CDNSSDApi& operator=(const CDNSSDApi&) = delete;

  virtual DNSServiceErrorType Browse(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interface_index,
                                     const char* type, const char* domain, DNSServiceBrowseReply reply, void* context);
  virtual DNSServiceErrorType Resolve(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interface_index,
                                      const char* name, const char* type, const char* domain,
                                      DNSServiceResolveReply reply, void* context);
  virtual DNSServiceErrorType QueryRecord(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interface_index,
                                          const char* full_name, uint16_t rrtype, uint16_t rrclass,
                                          DNSServiceQueryRecordReply reply, void* context);
  virtual DNSServiceErrorType Register(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interface_index,
                                       const char* name, const char* type, const char* domain, const char* host,
                                       uint16_t port_network_order, uint16_t txt_length, const void* txt,
                                       DNSServiceRegisterReply reply, void* context);
  virtual DNSServiceErrorType UpdateRecord(DNSServiceRef ref, DNSRecordRef record, DNSServiceFlags flags,
                                           uint16_t length, const void* data, uint32_t ttl);
  // The socket that becomes readable when a reply of the reference waits.
  virtual int RefSockFD(DNSServiceRef ref);
  // Reads the waiting reply and calls its reply function on this thread.
  // Blocks when nothing waits: callers poll the socket first.
  virtual DNSServiceErrorType ProcessResult(DNSServiceRef ref);
  // Ends the operation: no reply after it; its socket is closed.
  virtual void RefDeallocate(DNSServiceRef ref);

  virtual uint16_t TXTRecordGetCount(uint16_t length, const void* record);
  virtual DNSServiceErrorType TXTRecordGetItemAtIndex(uint16_t length, const void* record, uint16_t index,
                                                      uint16_t key_size, char* key, uint8_t* value_length,
                                                      const void** value);

  // The instance that forwards to the system's library.
  static CDNSSDApi* System();
};
