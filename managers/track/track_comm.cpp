/*
 * Builds, resets and tears down the track comm, and answers lookups of sequences and track
 * solutions through one-entry caches. These point into the containers, so each reset must drop
 * them.
 */
#include "managers/track/track_comm.h"

#include <memory>
#include <type_traits>

#include "managers/track/track_protocol.h"

CTMComm::CTMComm(CBaseMessageQueue* sink, CRKLogWriter* log_writer, const char* client_name, int32_t observer_places)
    : Kinds(sink, log_writer, client_name, observer_places, kTrackManagerRow) {
  // The comm hears first of the kinds it keeps lookups and indexes over.
  ConnectFirstHearers(this);
  ResetState(false);
}

CTMComm::~CTMComm() {
  ResetState(false);
  ReleaseAll();
}

void CTMComm::ResetState(bool unsubscribe) {
  // Observers told of the clearing may call the lookups and refill the caches, so the caches are
  // cleared only afterwards.
  Kinds::ResetState(unsubscribe);
  last_sequence_ = nullptr;
  last_track_solution_ = nullptr;
  ClearIndexes();
}

bool CTMComm::RequestData(bool on, uint32_t type, uint32_t request_id) {
  return type == 0 || Kinds::RequestData(on, type, request_id);
}

CTMSequence* CTMComm::FindSequence(uint32_t id) {
  // A miss stores null, so the next call searches again.
  if (!last_sequence_ || last_sequence_->GetId() != id) last_sequence_ = Find<CTMSequenceKind>(id);
  return last_sequence_;
}

CTMTrackSolution* CTMComm::FindTrackSolution(uint32_t id) {
  if (!last_track_solution_ || last_track_solution_->GetId() != id)
    last_track_solution_ = Find<CTMTrackSolutionKind>(id);
  return last_track_solution_;
}
