// CDecoderInfoContainer: the decoder information of one decoder event data.
// It keeps, per kind and per decoder (signed 64-bit id), the latest object
// the manager sent: firmware update (0x30055), GPS (0x30057), log (0x30058),
// NTP (0x30059), resend data (0x3005C), system (0x3005D) and version
// (0x3005F) information; FPGA lists (0x30056) are handed on and not kept.
// Every change reaches the observers' operation of the kind
// (VKR_KIND_INSERTED new, VKR_KIND_UPDATED updated in place, VKR_KIND_DELETED
// removed, VKR_KIND_CLEARED cleared).
//
// It sends the live requests of firmware-update, GPS, NTP, resend-data,
// system and version information and of the current decoder statuses
// (0x3005E, whose answers go to the decoder-status container), each with
// its own wish and state, and the one-shot requests 0x30054, 0x30056 and
// 0x30058, which nothing in the library calls.
//
// A message whose entries run past its body is dropped whole with a trace
// line, before any entry of it is applied.
//
// Ownership: the owner (the event data) owns the container; the container
// owns the objects of its maps, an FPGA list only for the span of its
// report.
//
// Application thread only; no locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/object_map.h"
#include "foundation/object_vector.h"
#include "managers/decoder/decoder_event_data_observer.h"
#include "managers/decoder/decoder_info.h"
#include "managers/event_request.h"
#include "transport/message.h"
#include "transport/message_queue.h"

class CDecoderInfoContainer {
 public:
  // The live requests, by their flag index.
  enum Request : size_t {
    kRequestFirmwareUpdate,
    kRequestGPS,
    kRequestNTP,
    kRequestResendData,
    kRequestCurrentDecoderStatus,
    kRequestSystem,
    kRequestVersion,
    kRequestCount,
  };

  explicit CDecoderInfoContainer(CReportTarget<CDMEventDataObserver> target);
  virtual ~CDecoderInfoContainer();
  CDecoderInfoContainer(const CDecoderInfoContainer&) = delete;
  CDecoderInfoContainer& operator=(const CDecoderInfoContainer&) = delete;

  void SetMessageHeader(CBaseMessageQueue* sender, uint16_t manager, uint32_t address);
  // The information messages (0x30055 to 0x3005D, 0x3005F); false for any
  // other id.
  bool HandleMessage(CMessage& message);
  void AddMessageIds(std::vector<uint32_t>& ids) const;

  // A live request: the wish becomes on; nothing is sent (false) when on is
  // the state already, without a sender, or without a system setup. The
  // body is u32 setup id, i64 from, i64 to, u32 0, u8 on.
  bool RequestLive(Request which, bool on, uint32_t system_setup_id, int64_t from, int64_t to, uint32_t request_id,
                   uint32_t event_data_id);
  bool IsRequested(Request which) const { return which < kRequestCount && requests_[which].IsRequested(); }
  bool IsSubscribed(Request which) const { return which < kRequestCount && requests_[which].IsSubscribed(); }

  bool RequestFirmwareUpdateInfo(bool on, uint32_t s, int64_t from, int64_t to, uint32_t r, uint32_t e) {
    return RequestLive(kRequestFirmwareUpdate, on, s, from, to, r, e);
  }
  bool RequestGPSInfo(bool on, uint32_t s, int64_t from, int64_t to, uint32_t r, uint32_t e) {
    return RequestLive(kRequestGPS, on, s, from, to, r, e);
  }
  bool RequestNTPInfo(bool on, uint32_t s, int64_t from, int64_t to, uint32_t r, uint32_t e) {
    return RequestLive(kRequestNTP, on, s, from, to, r, e);
  }
  bool RequestResendDataInfo(bool on, uint32_t s, int64_t from, int64_t to, uint32_t r, uint32_t e) {
    return RequestLive(kRequestResendData, on, s, from, to, r, e);
  }
  bool RequestCurrentDecoderStatus(bool on, uint32_t s, int64_t from, int64_t to, uint32_t r, uint32_t e) {
    return RequestLive(kRequestCurrentDecoderStatus, on, s, from, to, r, e);
  }
  bool RequestSystemInfo(bool on, uint32_t s, int64_t from, int64_t to, uint32_t r, uint32_t e) {
    return RequestLive(kRequestSystem, on, s, from, to, r, e);
  }
  bool RequestVersionInfo(bool on, uint32_t s, int64_t from, int64_t to, uint32_t r, uint32_t e) {
    return RequestLive(kRequestVersion, on, s, from, to, r, e);
  }

  // One-shot requests; nothing is sent without a sender.
  // 0x30056: u32 setup id, u64 value, u8 value; event-data id in the header.
  void RequestFPGAInfo(uint32_t system_setup_id, uint64_t value, uint8_t byte, uint32_t event_data_id);
  // 0x30058: u32 setup id, u64 value; event-data id in the header.
  void RequestLogInfo(uint32_t system_setup_id, uint64_t value, uint32_t event_data_id);
  // 0x30054: u32 setup id, u64 value, u32 count and each object's binary form.
  void SendObjectList(uint32_t system_setup_id, uint64_t value, CObjectVector<CRKObject>& objects);

  // The manager's messages.
  void OnFirmwareUpdateInfo(CMessage& message);
  void OnFPGAInfo(CMessage& message);
  void OnGPSInfo(CMessage& message);
  void OnLogInfo(CMessage& message);
  void OnNTPInfo(CMessage& message);
  void OnResendDataInfo(CMessage& message);
  void OnSystemInfo(CMessage& message);
  void OnVersionInfo(CMessage& message);

  // Deletes every stored object; the GPS, NTP and system maps that held any
  // report VKR_KIND_CLEARED (null object) first. With unsubscribe the live
  // requests count as not subscribed (their wishes stay).
  void Clear(bool unsubscribe);
  void Reset(bool unsubscribe) { Clear(unsubscribe); }
  // Every kind's object of the decoder, reported removed (VKR_KIND_DELETED)
  // and deleted.
  void RemoveDecoder(int64_t decoder_id);

  CDecoderFirmwareUpdateInfo* FindFirmwareUpdateInfo(int64_t id) const { return firmware_update_.Find(id); }
  CDecoderGPSInfo* FindGPSInfo(int64_t id) const { return gps_.Find(id); }
  CDecoderLogInfo* FindLogInfo(int64_t id) const { return log_.Find(id); }
  CDecoderNTPInfo* FindNTPInfo(int64_t id) const { return ntp_.Find(id); }
  CDecoderResendDataInfo* FindResendDataInfo(int64_t id) const { return resend_data_.Find(id); }
  CDecoderSystemInfo* FindSystemInfo(int64_t id) const { return system_.Find(id); }
  CDecoderVersionInfo* FindVersionInfo(int64_t id) const { return version_.Find(id); }

 private:
  friend class CDecoderInfoContainerTestPeer;

  template <typename T>
  using Operation = void (CDMEventDataObserver::*)(uint32_t, T*);

  // One entry: the decoder id, then the body read into the decoder's
  // object (updated, 2) or into a new one (stored, 1), then the report.
  template <typename T>
  void OnSingle(CMessage& message, CObjectMap<int64_t, T>& map, Operation<T> operation);
  // A counted list of such entries, one report each in message order.
  template <typename T>
  void OnCounted(CMessage& message, CObjectMap<int64_t, T>& map, Operation<T> operation);
  template <typename T>
  void Apply(CMessage& message, CObjectMap<int64_t, T>& map, Operation<T> operation);
  // Reads count entries into scratch objects and goes back to the first:
  // false (the message marked) when they run past the body.
  template <typename T>
  bool CheckEntries(CMessage& message, uint32_t count);
  // Calls fn(map, operation) for the seven kinds in their order.
  template <typename Fn>
  void ForEachKind(Fn&& fn);

  CMessage* NewMessage(uint32_t id, uint32_t request_id, uint32_t event_data_id) const;

  CReportTarget<CDMEventDataObserver> target_;
  // Counts the clears, so that a report sees one made inside it.
  uint64_t clears_ = 0;
  CBaseMessageQueue* sender_ = nullptr;
  uint16_t manager_ = 0;
  uint32_t address_ = 0xFFFFFFFFu;
  CEventRequest requests_[kRequestCount];
  CObjectMap<int64_t, CDecoderFirmwareUpdateInfo> firmware_update_;
  CObjectMap<int64_t, CDecoderGPSInfo> gps_;
  CObjectMap<int64_t, CDecoderLogInfo> log_;
  CObjectMap<int64_t, CDecoderNTPInfo> ntp_;
  CObjectMap<int64_t, CDecoderResendDataInfo> resend_data_;
  CObjectMap<int64_t, CDecoderSystemInfo> system_;
  CObjectMap<int64_t, CDecoderVersionInfo> version_;
};
