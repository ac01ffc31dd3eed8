// What discovery reads from DNS-SD replies and notifications. The first byte
// picks the reader, the rest is its input:
//   0: a TXT record, read into a service and from there into an appliance
//      record, whose texts must end inside their fields;
//   1: the body of a found notification (the service's binary form);
//   2: an instance name, for its appliance key.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/buffer.h"
#include "sdk/available_appliance.h"
#include "transport/available_service.h"
#include "transport/mdns_thread.h"

namespace {
void CheckTerminated(const char* field, size_t size) {
  if (memchr(field, 0, size) == nullptr) abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* input = data + 1;
  const size_t length = size - 1;
  switch (data[0] % 3) {
    case 0: {
      if (length > 0xFFFF) return 0;
      // An exact-size copy: the sanitizer sees any read past the record.
      uint8_t* exact = static_cast<uint8_t*>(malloc(length ? length : 1));
      if (length) memcpy(exact, input, length);
      CAvailableService service(1);
      CMDNSThread::ParseTxt(*CDNSSDApi::System(), service, static_cast<uint16_t>(length), exact);
      free(exact);
      for (const auto& item : service.GetTxt()) {
        if (item.first.size() > 15 || item.second.size() > 255) abort();
        if (item.first.find('\0') != std::string::npos || item.second.find('\0') != std::string::npos) abort();
      }
      CSDKAvailableAppliance appliance;
      ParseApplianceTxt(appliance, service);
      const qbx_appliance_t& r = *appliance.GetRecord();
      CheckTerminated(r.name, sizeof(r.name));
      CheckTerminated(r.hst, sizeof(r.hst));
      CheckTerminated(r.rel, sizeof(r.rel));
      CheckTerminated(r.sys, sizeof(r.sys));
      CheckTerminated(r.tim, sizeof(r.tim));
      break;
    }
    case 1: {
      if (length > 1u << 20) return 0;
      CRKBuffer b(0);
      uint8_t* body = b.Allocate(static_cast<uint32_t>(length), true);
      if (!body) return 0;
      if (length) memcpy(body, input, length);
      uint64_t id = 0;
      b.ReadUInt64(id);
      CAvailableService service(id);
      ReadObject(b, service);
      if (service.GetTxt().size() > length / 8) abort();
      break;
    }
    case 2: {
      std::string name(reinterpret_cast<const char*>(input), strnlen(reinterpret_cast<const char*>(input), length));
      CAvailableService::IdFromName(name.c_str());
      break;
    }
  }
  return 0;
}
