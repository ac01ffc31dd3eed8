// CTMComm: the client side of the track manager (service 19, protocol
// 1.0.8) for one appliance client, on the shared comm layers (link and
// system-setup following; the track manager has no event data). It takes
// every message of that manager: the announcement, disconnect and address
// change, the system-setup reply, and the four lists of each of its seven
// containers (sectors, segments, segment diagnostic settings, sequences,
// sequence segments, track solutions, track-solution groups; the kind rows
// of track_containers.h), whose changes reach the observers (up to the
// place count given at construction) directly. It subscribes the manager to
// the client's system setup, sends the containers' subscriptions, guards
// every edit by the system setup and the user level, and keeps two lookup
// caches (the last sequence and track solution found).
//
// The operations of a kind are written once, as templates over its row:
// GetHead<CTMSectorKind>() and so on (head, next, count, find, data
// available, insert, update, delete, get-modify).
//
// Ownership: the comm owns its containers; it does not own its observers or
// its sink (the client), whose Post takes over every message the comm
// sends. OnMessage takes over the message it is given.
//
// Application thread only; no locks. Observers are called synchronously
// and may call back into the comm.
#pragma once

#include <cstdint>
#include <tuple>
#include <utility>

#include "managers/edit_rights.h"
#include "managers/system_setup_following.h"
#include "managers/track/track_comm_observer.h"
#include "managers/track/track_containers.h"
#include "transport/message_queue.h"

class CTMComm : public CSystemSetupFollowing<CTMCommObserver> {
 public:
  // Data types of RequestData and IsAllowed: the kind rows' kDataType.
  static constexpr uint32_t kDataTypeCount = 7;

  CTMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places);
  ~CTMComm() override;
  CTMComm(const CTMComm&) = delete;
  CTMComm& operator=(const CTMComm&) = delete;

  // Dispatches by message id and deletes the message.
  void OnMessage(CMessage* message) override;
  bool CommitAll(uint32_t request_id) override;
  void RollbackAll() override;
  // Type 0 does nothing and is true; types 1 to 7 request their container
  // (true whatever it sent); others are false.
  bool RequestData(bool on, uint32_t type, uint32_t request_id) override;
  bool IsAllowed(uint32_t type, uint32_t operation) const override;
  bool IsDataAvailable(uint32_t type) const override;
  // False when a requested kind has no data yet.
  bool AreRequestedDataAvailable() const;
  // The replay of AddObserver (the current data of each kind, kind 0),
  // without taking a place.
  void ReplayToObserver(CTMCommObserver* observer) { ReplayTo(observer); }

  // ---- the operations of a kind, by its row ----

  template <typename K>
  typename K::Container& Container() {
    return std::get<typename K::Container>(containers_);
  }
  template <typename K>
  const typename K::Container& Container() const {
    return std::get<typename K::Container>(containers_);
  }
  template <typename K>
  bool IsDataAvailable() const {
    return Container<K>().IsAvailable();
  }
  template <typename K>
  typename K::Object* GetHead() {
    return Container<K>().GetHead();
  }
  template <typename K>
  typename K::Object* GetNext() {
    return Container<K>().GetNext();
  }
  template <typename K>
  uint32_t GetCount() const {
    return Container<K>().GetCount();
  }
  template <typename K>
  typename K::Object* Find(uint32_t id) const {
    return Container<K>().Find(id);
  }
  // A new pending copy; an id of all ones asks the manager for one (no
  // check of the id then). Kinds that live in a track solution take its id,
  // which the copy gets.
  template <typename K>
  typename K::Modify* Insert(uint32_t id) {
    static_assert(!K::kInTrackSolution, "this kind's insert names its track solution");
    return InsertCopy<K>(id);
  }
  template <typename K>
  typename K::Modify* Insert(uint32_t track_solution_id, uint32_t id) {
    static_assert(K::kInTrackSolution, "this kind does not live in a track solution");
    typename K::Modify* copy = InsertCopy<K>(id);
    if (copy) copy->MutableRecord().tracksolutionid = track_solution_id;
    return copy;
  }
  template <typename K>
  typename K::Modify* Update(uint32_t id) {
    if (!MayEdit(K::kRights, kOperationUpdate, user_level_, current_id_)) return nullptr;
    return Container<K>().Update(id);
  }
  template <typename K>
  bool Delete(uint32_t id) {
    if (!MayEdit(K::kRights, kOperationDelete, user_level_, current_id_)) return false;
    return Container<K>().Delete(id);
  }
  // The pending copy behind a modify handle; it takes the update right.
  template <typename K>
  typename K::Modify* GetModify(const void* handle) {
    if (!MayEdit(K::kRights, kOperationUpdate, user_level_, current_id_)) return nullptr;
    return Container<K>().GetModify(handle);
  }

  // ---- lookups the library itself uses ----

  // The sequence and track solution of an id, answered from the last one
  // found when its id matches; the caches go at every notification of the
  // kind and at every reset.
  CTMSequence* FindSequence(uint32_t id);
  CTMTrackSolution* FindTrackSolution(uint32_t id);
  // The first cached sequence segment of the track solution over the segment.
  CTMSequenceSegment* FindSequenceSegmentBySegment(uint32_t track_solution_id, uint32_t segment_id) const {
    return Container<CTMSequenceSegmentKind>().FindBySegment(track_solution_id, segment_id);
  }
  CTMTrackSolution* GetFlaggedTrackSolution() const {
    return Container<CTMTrackSolutionKind>().GetFlaggedTrackSolution();
  }

  // ---- what the comm does before the observers hear of a change ----

  void OnSequences(uint32_t kind, uint32_t request_id, CObjectVector<CTMSequence>& list) override;
  void OnTrackSolutions(uint32_t kind, uint32_t request_id, CObjectVector<CTMTrackSolution>& list) override;

 private:
  template <typename K>
  typename K::Modify* InsertCopy(uint32_t id) {
    if (!MayEdit(K::kRights, kOperationInsert, user_level_, current_id_)) return nullptr;
    return Container<K>().Insert(current_id_, id, id != kNoId);
  }
  // fn (container) for each of the seven, in table order.
  template <typename Fn>
  void ForEachContainer(Fn&& fn) const {
    std::apply([&](const auto&... c) { (fn(c), ...); }, containers_);
  }
  template <typename Fn>
  void ForEachContainer(Fn&& fn) {
    std::apply([&](auto&... c) { (fn(c), ...); }, containers_);
  }

  void OnAnnounced() override;
  // The manager's message is 0x130004 (the id).
  CMessage* NewSubscription(uint32_t id) override;
  // The observers, then the requested kinds in the manager's order.
  void OnSystemSetupAccepted(uint32_t id) override;
  void OnSystemSetupLeft(bool reset_containers) override;
  // Manager address and system setup none, nothing pending; the containers
  // reset with the flag; the lookups forgotten.
  void ResetState(bool unsubscribe) override;

  // In table order: sector, segment, segment diagnostic settings, sequence,
  // sequence segment, track solution, track-solution group.
  std::tuple<CSectorContainer, CSegmentContainer, CSegmentDiagSettingsContainer, CSequenceContainer,
             CSequenceSegmentContainer, CTrackSolutionContainer, CTrackSolutionGroupContainer>
      containers_;
  CTMSequence* last_sequence_ = nullptr;
  CTMTrackSolution* last_track_solution_ = nullptr;
};
