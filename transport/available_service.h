// CAvailableService: one DNS-SD service instance as discovery knows it: the
// appliance key taken from the instance name, name, type, domain, the target
// host, the IPv4 address (first octet in the lowest byte), the port (host
// byte order) and the TXT items. Its binary form is the body of the found and
// lost notifications that the discovery thread posts to the library instance:
//   u64 id; text name; text type; text domain; text host; u32 address;
//   u16 port; u32 n; n times text key, text value (keys ascending by byte)
// Writing emits all of it; reading starts after the id, which the receiver
// reads first to construct the record.
//
// A record belongs to whoever made it; one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "foundation/rk_object.h"

class CAvailableService : public CRKObject {
 public:
  static constexpr const char* kTypeName = "availableservice";
  // 127.0.0.1 in memory order, until an address record arrives.
  static constexpr uint32_t kDefaultAddress = 0x0100007Fu;
  // Keys ascending by byte value (std::string compares bytes unsigned).
  using TxtMap = std::map<std::string, std::string>;

  explicit CAvailableService(uint64_t id = 0);
  CAvailableService(const CAvailableService&) = default;
  CAvailableService& operator=(const CAvailableService&) = default;
  ~CAvailableService() override = default;

  // Writing: all nine items. Reading: from the name on; a TXT count larger
  // than the bytes left can hold marks the buffer as failed and reads no
  // entry.
  void SerializeBinary(CRKBuffer& buffer, bool read) override;

  // True and the value when the TXT items hold the key.
  bool GetTxtValue(const char* key, std::string& value) const;
  // False when the key is absent. Otherwise true; the value is read as
  // hexadecimal when it is longer than one character and begins with "0x",
  // else as a signed decimal (the low 32 bits are kept). A value that holds
  // no number leaves the output as it was.
  bool GetTxtNumber(const char* key, uint32_t& value) const;
  // name + "." + type + domain.
  std::string GetFullName() const;
  std::string GetName() const { return name_; }
  std::string GetType() const { return type_; }
  std::string GetDomain() const { return domain_; }

  uint64_t GetId() const { return id_; }
  const std::string& Name() const { return name_; }
  const std::string& Type() const { return type_; }
  const std::string& Domain() const { return domain_; }
  const std::string& GetHost() const { return host_; }
  uint32_t GetAddress() const { return address_; }
  uint16_t GetPort() const { return port_; }
  const TxtMap& GetTxt() const { return txt_; }

  void SetName(const std::string& name) { name_ = name; }
  void SetType(const std::string& type) { type_ = type; }
  void SetDomain(const std::string& domain) { domain_ = domain; }
  void SetHost(const std::string& host) { host_ = host; }
  void SetAddress(uint32_t address) { address_ = address; }
  void SetPort(uint16_t port) { port_ = port; }
  // Adds or overwrites; items are never removed.
  void SetTxtValue(const std::string& key, const std::string& value) { txt_[key] = value; }

  // The appliance key of an instance name: when the name holds a "(" and a
  // ")" anywhere, the hexadecimal number after the first "(" (an optional
  // "0x" prefix; it ends at the first character that is no hexadecimal
  // digit); 0 when there is none.
  static uint64_t IdFromName(const char* name);

 private:
  uint64_t id_;
  std::string name_;
  std::string type_;
  std::string domain_;
  std::string host_;
  uint32_t address_ = kDefaultAddress;
  uint16_t port_ = 0;
  TxtMap txt_;
};
