// CPassingContainer: the passings of one decoder event data (an editable
// keyed container: base id 0x30032, type name "passing", u32 passing id),
// with the latest passing per transponder and per transponder and loop, the
// first contacts of transponders (0x3005A, handed on and not kept) and the
// passing information (0x3005B, kept by key), and the requests of both.
//
// The latest maps point only at passings of the cache, and are kept only
// while caching is on: all-data and inserted lists move them (a strictly
// later UTC time replaces an entry; of equal times the first stays),
// updated lists do not. A deleted passing leaves neither map pointing at
// it: its keys fall back to the latest of the remaining cached passings.
//
// Ownership: the owner (the event data) owns the container; the container
// owns its cached passings and pending copies (the template's) and its
// passing-information records; the latest maps own nothing.
//
// Application thread only; no locks.
#pragma once

#include <cstdint>

#include "foundation/object_map.h"
#include "managers/decoder/decoder_event_data_observer.h"
#include "managers/decoder/passing.h"
#include "managers/decoder/passing_first_contact.h"
#include "managers/decoder/passing_info.h"
#include "managers/event_request.h"
#include "transport/hwl_container.h"
#include "transport/modify_container.h"

using CPassingContainerBase = CNotifyingContainer<CModifyContainer<uint32_t, CDMPassing, CDMModifyPassing>,
                                                  CDMEventDataObserver, &CDMEventDataObserver::OnPassings>;

class CPassingContainer : public CPassingContainerBase {
 public:
  explicit CPassingContainer(CReportTarget<CDMEventDataObserver> target);
  ~CPassingContainer() override;

  // The template's reset, then both latest maps emptied and the passing
  // information deleted; with unsubscribe the first-contact and
  // passing-information requests count as not subscribed (their wishes
  // stay).
  void Reset(bool unsubscribe) override;
  // Keeps the latest maps, then reports to the observers' OnPassings.
  void Notify(uint32_t kind, uint32_t request_id) override;
  // The passing lists, first contacts and passing information; false for
  // any other id.
  bool HandleMessage(CMessage& message) override;
  void AddMessageIds(std::vector<uint32_t>& ids) const override;

  // 0x3005A: one first-contact record, reported (VKR_KIND_INSERTED).
  void OnFirstContact(CMessage& message);
  // 0x3005B: passing information, kept under its key and reported
  // (VKR_KIND_INSERTED); ignored while caching is off.
  void OnPassingInfo(CMessage& message);

  bool RequestFirstContacts(bool on, uint32_t system_setup_id, int64_t from, int64_t to, uint32_t request_id,
                            uint32_t event_data_id);
  bool RequestPassingInfo(bool on, uint32_t system_setup_id, int64_t from, int64_t to, uint32_t request_id,
                          uint32_t event_data_id);
  bool IsFirstContactRequested() const { return first_contacts_.IsRequested(); }
  bool IsPassingInfoRequested() const { return passing_info_.IsRequested(); }

  CDMPassing* FindLatestPassing(uint32_t transponder_id) const { return latest_.Find(transponder_id); }
  CDMPassing* FindLatestLoopPassing(uint32_t transponder_id, uint32_t loop_id) const {
    return latest_on_loop_.Find(LoopKey(transponder_id, loop_id));
  }
  CPassingInfo* FindPassingInfo(uint32_t key) const { return passing_infos_.Find(key); }
  const CObjectMap<uint32_t, CDMPassing>& GetLatest() const { return latest_; }
  const CObjectMap<uint64_t, CDMPassing>& GetLatestOnLoop() const { return latest_on_loop_; }
  const CObjectMap<uint32_t, CPassingInfo>& GetPassingInfos() const { return passing_infos_; }

  // The key of the latest-per-loop map: transponder id high, loop id low.
  static uint64_t LoopKey(uint32_t transponder_id, uint32_t loop_id) {
    return (static_cast<uint64_t>(transponder_id) << 32) | loop_id;
  }

 private:
  friend class CPassingContainerTestPeer;

  // Enters each passing of the list into both maps where it is later than
  // the stored one.
  void KeepLatest(const List& list);
  // Drops the entries that point at the deleted passings and refills their
  // keys from the passings still cached.
  void ForgetDeleted(const List& deleted);

  CEventRequest first_contacts_;
  CEventRequest passing_info_;
  CObjectMap<uint32_t, CPassingInfo> passing_infos_;
  CObjectMap<uint32_t, CDMPassing> latest_;
  CObjectMap<uint64_t, CDMPassing> latest_on_loop_;
};
