// The six latest-status containers of a decoder event data, each a
// CLatestStatusContainer (latest_status_container.h) of its kind:
//
//   container                    base     current request  current key        rule       kinds
//   CTransponderStatusContainer  0x30046  0x30062          transponder id     not older  0, 1 (new: list kind)
//   CLoopTriggerContainer        0x3002A  -                loop id            not older  0, 1
//   CLoopStatusContainer         0x30064  0x30068          loop id            not older  0, 1
//   CDriverInfoContainer         0x3001A  -                transponder id     open end   0-3
//   CDecoderStatusContainer      0x30016  (decoder info)   decoder id (i64)   last       0, 1
//   CAuxStatusContainer          0x3000E  0x30063          I/O terminal id    not older  0, 1, 2
//                                                          (i64, high word 0)
//
// The manager answers the current requests of transponder, aux and decoder
// statuses with the extra all-data ids 0x30062, 0x30063 and 0x3005E, which
// the event data hands to the same all-data handler as the base id.
// RemoveDecoder drops what a container keeps of a decoder that went away:
// the decoder status its entry of the decoder; the aux status one entry of
// the decoder, that of its lowest I/O terminal id.
//
// Application thread only; no locks.
#pragma once

#include <cstdint>

#include "managers/decoder/decoder_event_data_observer.h"
#include "managers/decoder/decoder_protocol.h"
#include "managers/decoder/status_records.h"
#include "managers/latest_status_container.h"

struct CTransponderStatusTraits {
  using Observer = CDMEventDataObserver;
  static constexpr uint32_t kVersion = kDecoderManagerVersion;
  using Object = CDMTransponderStatus;
  using CurrentKey = uint32_t;
  static constexpr const char* kTypeName = "transponder-status";
  static constexpr uint32_t kBaseId = kDmTransponderStatuses;
  static constexpr uint32_t kCurrentRequestId = kDmCurrentTransponderStatuses;
  // The all-data id of the answer to the current entries (0: none).
  static constexpr uint32_t kCurrentAnswerId = kDmCurrentTransponderStatuses;
  static constexpr CLatestRule kRule = CLatestRule::kNotOlder;
  static constexpr uint32_t kKinds = 1u << VKR_KIND_ALLDATA | 1u << VKR_KIND_INSERTED;
  static constexpr bool kNewEntryTakesListKind = true;
  static constexpr auto kSingleOperation = &CDMEventDataObserver::OnTransponderStatus;
  static constexpr auto kListOperation = &CDMEventDataObserver::OnTransponderStatuses;
  static CurrentKey KeyOf(const Object& o) { return o.GetTransponderId(); }
};

struct CLoopTriggerTraits {
  using Observer = CDMEventDataObserver;
  static constexpr uint32_t kVersion = kDecoderManagerVersion;
  using Object = CLoopTrigger;
  using CurrentKey = uint32_t;
  static constexpr const char* kTypeName = "loop-trigger";
  static constexpr uint32_t kBaseId = kDmLoopTriggers;
  static constexpr uint32_t kCurrentRequestId = 0;
  // The all-data id of the answer to the current entries (0: none).
  static constexpr uint32_t kCurrentAnswerId = 0;
  static constexpr CLatestRule kRule = CLatestRule::kNotOlder;
  static constexpr uint32_t kKinds = 1u << VKR_KIND_ALLDATA | 1u << VKR_KIND_INSERTED;
  static constexpr bool kNewEntryTakesListKind = false;
  static constexpr auto kSingleOperation = &CDMEventDataObserver::OnLoopTrigger;
  static constexpr auto kListOperation = &CDMEventDataObserver::OnLoopTriggers;
  static CurrentKey KeyOf(const Object& o) { return o.GetLoopId(); }
};

struct CLoopStatusTraits {
  using Observer = CDMEventDataObserver;
  static constexpr uint32_t kVersion = kDecoderManagerVersion;
  using Object = CDMLoopStatus;
  using CurrentKey = uint32_t;
  static constexpr const char* kTypeName = "loop-status";
  static constexpr uint32_t kBaseId = kDmLoopStatuses;
  static constexpr uint32_t kCurrentRequestId = kDmCurrentLoopStatuses;
  // The all-data id of the answer to the current entries (0: none).
  static constexpr uint32_t kCurrentAnswerId = 0;
  static constexpr CLatestRule kRule = CLatestRule::kNotOlder;
  static constexpr uint32_t kKinds = 1u << VKR_KIND_ALLDATA | 1u << VKR_KIND_INSERTED;
  static constexpr bool kNewEntryTakesListKind = false;
  static constexpr auto kSingleOperation = &CDMEventDataObserver::OnLoopStatus;
  static constexpr auto kListOperation = &CDMEventDataObserver::OnLoopStatuses;
  static CurrentKey KeyOf(const Object& o) { return o.GetLoopId(); }
};

struct CDriverInfoTraits {
  using Observer = CDMEventDataObserver;
  static constexpr uint32_t kVersion = kDecoderManagerVersion;
  using Object = CDMDriverInfo;
  using CurrentKey = uint32_t;
  static constexpr const char* kTypeName = "driver-info";
  static constexpr uint32_t kBaseId = kDmDriverInfos;
  static constexpr uint32_t kCurrentRequestId = 0;
  // The all-data id of the answer to the current entries (0: none).
  static constexpr uint32_t kCurrentAnswerId = 0;
  static constexpr CLatestRule kRule = CLatestRule::kOpenEnd;
  static constexpr uint32_t kKinds =
      1u << VKR_KIND_ALLDATA | 1u << VKR_KIND_INSERTED | 1u << VKR_KIND_UPDATED | 1u << VKR_KIND_DELETED;
  static constexpr bool kNewEntryTakesListKind = false;
  static constexpr auto kSingleOperation = &CDMEventDataObserver::OnDriverInfo;
  static constexpr auto kListOperation = &CDMEventDataObserver::OnDriverInfos;
  static CurrentKey KeyOf(const Object& o) { return o.GetTransponderId(); }
  static bool IsOpen(const Object& o) { return o.IsOpen(); }
};

struct CDecoderStatusTraits {
  using Observer = CDMEventDataObserver;
  static constexpr uint32_t kVersion = kDecoderManagerVersion;
  using Object = CDMDecoderStatus;
  using CurrentKey = int64_t;
  static constexpr const char* kTypeName = "decoder-status";
  static constexpr uint32_t kBaseId = kDmDecoderStatuses;
  // The decoder-information container asks for the current ones.
  static constexpr uint32_t kCurrentRequestId = 0;
  // The all-data id of the answer to the current entries (0: none).
  static constexpr uint32_t kCurrentAnswerId = kDmCurrentDecoderStatuses;
  static constexpr CLatestRule kRule = CLatestRule::kLast;
  static constexpr uint32_t kKinds = 1u << VKR_KIND_ALLDATA | 1u << VKR_KIND_INSERTED;
  static constexpr bool kNewEntryTakesListKind = false;
  static constexpr auto kSingleOperation = &CDMEventDataObserver::OnDecoderStatus;
  static constexpr auto kListOperation = &CDMEventDataObserver::OnDecoderStatuses;
  static CurrentKey KeyOf(const Object& o) { return o.GetDecoderId(); }
};

struct CAuxStatusTraits {
  using Observer = CDMEventDataObserver;
  static constexpr uint32_t kVersion = kDecoderManagerVersion;
  using Object = CDMAuxStatus;
  using CurrentKey = int64_t;
  static constexpr const char* kTypeName = "aux-status";
  static constexpr uint32_t kBaseId = kDmAuxStatuses;
  static constexpr uint32_t kCurrentRequestId = kDmCurrentAuxStatuses;
  // The all-data id of the answer to the current entries (0: none).
  static constexpr uint32_t kCurrentAnswerId = kDmCurrentAuxStatuses;
  static constexpr CLatestRule kRule = CLatestRule::kNotOlder;
  static constexpr uint32_t kKinds = 1u << VKR_KIND_ALLDATA | 1u << VKR_KIND_INSERTED | 1u << VKR_KIND_UPDATED;
  static constexpr bool kNewEntryTakesListKind = false;
  static constexpr auto kSingleOperation = &CDMEventDataObserver::OnAuxStatus;
  static constexpr auto kListOperation = &CDMEventDataObserver::OnAuxStatuses;
  static CurrentKey KeyOf(const Object& o) { return static_cast<int64_t>(o.GetIOTerminalId()); }
};

class CTransponderStatusContainer : public CLatestStatusContainer<CTransponderStatusTraits> {
 public:
  using CLatestStatusContainer::CLatestStatusContainer;
};

class CLoopTriggerContainer : public CLatestStatusContainer<CLoopTriggerTraits> {
 public:
  using CLatestStatusContainer::CLatestStatusContainer;
};

class CLoopStatusContainer : public CLatestStatusContainer<CLoopStatusTraits> {
 public:
  using CLatestStatusContainer::CLatestStatusContainer;
};

class CDriverInfoContainer : public CLatestStatusContainer<CDriverInfoTraits> {
 public:
  using CLatestStatusContainer::CLatestStatusContainer;
};

class CDecoderStatusContainer : public CLatestStatusContainer<CDecoderStatusTraits> {
 public:
  using CLatestStatusContainer::CLatestStatusContainer;
  // The decoder's entry, reported removed (3) and deleted.
  void RemoveDecoder(int64_t decoder_id) { RemoveCurrent(decoder_id); }
};

class CAuxStatusContainer : public CLatestStatusContainer<CAuxStatusTraits> {
 public:
  using CLatestStatusContainer::CLatestStatusContainer;
  // The decoder's entry of the lowest I/O terminal id (a null entry ends
  // the search), reported removed (3) and deleted; one per call.
  void RemoveDecoder(int64_t decoder_id);
};
