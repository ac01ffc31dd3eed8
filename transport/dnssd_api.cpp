/*
 * Forwards each call unchanged to the platform's DNS-SD C functions and returns their results as
 * they are. Browse, Resolve, QueryRecord and Register start an operation and hand out a ref. The
 * caller waits until the ref's socket is readable, then calls ProcessResult, which runs the reply
 * callback, and ends the operation with RefDeallocate.
 */
#include "transport/dnssd_api.h"

// Success only means that the browse has started; context must stay valid until the ref is
// deallocated, as replies keep arriving.
DNSServiceErrorType CDNSSDApi::Browse(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interface_index,
                                      const char* type, const char* domain, DNSServiceBrowseReply reply,
                                      void* context) {
  return DNSServiceBrowse(ref, flags, interface_index, type, domain, reply, context);
}

DNSServiceErrorType CDNSSDApi::Resolve(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interface_index,
                                       const char* name, const char* type, const char* domain,
                                       DNSServiceResolveReply reply, void* context) {
  return DNSServiceResolve(ref, flags, interface_index, name, type, domain, reply, context);
}

DNSServiceErrorType CDNSSDApi::QueryRecord(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interface_index,
                                           const char* full_name, uint16_t rrtype, uint16_t rrclass,
                                           DNSServiceQueryRecordReply reply, void* context) {
  return DNSServiceQueryRecord(ref, flags, interface_index, full_name, rrtype, rrclass, reply, context);
}

DNSServiceErrorType CDNSSDApi::Register(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interface_index,
                                        const char* name, const char* type, const char* domain, const char* host,
                                        uint16_t port_network_order, uint16_t txt_length, const void* txt,
                                        DNSServiceRegisterReply reply, void* context) {
  return DNSServiceRegister(ref, flags, interface_index, name, type, domain, host, port_network_order, txt_length, txt,
                            reply, context);
}

DNSServiceErrorType CDNSSDApi::UpdateRecord(DNSServiceRef ref, DNSRecordRef record, DNSServiceFlags flags,
                                            uint16_t length, const void* data, uint32_t ttl) {
  return DNSServiceUpdateRecord(ref, record, flags, length, data, ttl);
}

// The descriptor still belongs to the ref: wait on it, but do not read from it or close it.
int CDNSSDApi::RefSockFD(DNSServiceRef ref) { return DNSServiceRefSockFD(ref); }

// Blocks when no data is waiting, and the callbacks run on the calling thread.
DNSServiceErrorType CDNSSDApi::ProcessResult(DNSServiceRef ref) { return DNSServiceProcessResult(ref); }

void CDNSSDApi::RefDeallocate(DNSServiceRef ref) { DNSServiceRefDeallocate(ref); }

uint16_t CDNSSDApi::TXTRecordGetCount(uint16_t length, const void* record) {
  // Without the leading :: the name would resolve to this method, which would call itself without
  // end.
  return ::TXTRecordGetCount(length, record);
}

// The value points into record and is not zero-terminated, so record must outlive its use.
DNSServiceErrorType CDNSSDApi::TXTRecordGetItemAtIndex(uint16_t length, const void* record, uint16_t index,
                                                       uint16_t key_size, char* key, uint8_t* value_length,
                                                       const void** value) {
  return ::TXTRecordGetItemAtIndex(length, record, index, key_size, key, value_length, value);
}

CDNSSDApi* CDNSSDApi::System() {
  static CDNSSDApi system;
  return &system;
}
