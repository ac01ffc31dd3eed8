// CDMDecoder: one decoder as the decoder manager reports it: the public
// 128-byte record (QBX::CDecoder) the application reads, then the extended
// fields only the library holds (database id, validity window, gateway, DNS
// server, RTC offsets, receiver types and eight values it carries unread).
// Decoders are read-only: the library reads them from the manager's lists
// and makes one from JSON text to connect a decoder; it never commits one.
//
// Binary form of a list entry:
//   writing  u32 system-setup id, i64 id, the 128 record bytes, then the
//            extended fields (96 bytes);
//   reading  the record bytes (the container has read the two ids and
//            constructed the object with them; they win over the copies
//            inside the record), then the extended fields. The name ends
//            with a zero byte; a body that runs short leaves the object as
//            it was.
// Parameter (JSON) form: the keys of the field-mask bits below; the reader
// takes the connection fields and the other record fields whatever the mask,
// never "systemsetupid" or the group of bit kFieldExtended, and empties the
// name when the text has none.
//
// An object belongs to its container; application thread only.
#pragma once

#include <cstdint>

#include "foundation/rk_object.h"
#include "kestro_sdk_decoder_classes.h"

class CDMDecoder : public QBX::CDecoder, public CRKObject {
 public:
  // The fields after the record, in the order they travel.
  struct Extended {
    uint32_t databaseid;
    int64_t utcbegintime;
    int64_t utcendtime;
    uint32_t gateway;
    uint32_t dnsserver;
    uint32_t further32[4];
    int64_t rtcoffset;
    int64_t rtcuseroffset;
    uint8_t receivertype[4];
    int64_t further64[4];
  };
  static constexpr uint32_t kExtendedSize = 96;
  static constexpr int64_t kOpen = INT64_MAX;

  // Parameter-form mask bits.
  enum : uint64_t {
    kFieldId = 0x1,
    kFieldSystemSetupId = 0x2,
    kFieldLoopId = 0x4,
    kFieldIOTerminalId = 0x8,
    kFieldType = 0x10,
    kFieldVersion = 0x20,
    kFieldConnectionIp = 0x40,
    kFieldConnectionPort = 0x80,
    kFieldIpAddress = 0x100,
    kFieldNetworkMask = 0x200,
    kFieldNtpServer = 0x400,
    kFieldFlags = 0x800,
    kFieldLatitude = 0x1000,
    kFieldLongitude = 0x2000,
    kFieldSquelch = 0x4000,
    kFieldGateway = 0x8000,
    kFieldGateTime = 0x10000,
    kFieldName = 0x20000,
    kFieldSyncMethod = 0x40000,
    kFieldStartOfSecond = 0x80000,
    // database id, window, DNS server, RTC offsets, the per-input values,
    // toggle periods and receiver types
    kFieldExtended = 0x100000,
  };
  // What the connect-to-JSON export writes: id, system setup, loop,
  // I/O terminal, connection IP and port.
  static constexpr uint64_t kConnectionMask = 0xCF;

  // The record zeroed, the ids given, then the defaults: loop and I/O
  // terminal none, gate time 240, toggle periods 500, hold-offs 40, sync
  // method 1, window and RTC offset open.
  CDMDecoder(uint32_t system_setup_id, int64_t id);
  CDMDecoder(const CDMDecoder&) = delete;
  CDMDecoder& operator=(const CDMDecoder&) = delete;

  void SerializeBinary(CRKBuffer& buffer, bool read) override;
  void SerializeParameters(CParameters& parameters, bool read) override;

  // The record and the extended fields as the library itself edits them
  // (tests).
  qbx_decoder_t& MutableRecord() { return m_record; }
  Extended& MutableExtended() { return extended_; }

 private:
  friend class CDMDecoderTestPeer;

  Extended extended_;
};
