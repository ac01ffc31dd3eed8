#include "managers/track/track_containers.h"

CTMSequenceSegment* CSequenceSegmentContainer::FindBySegment(uint32_t track_solution_id, uint32_t segment_id) const {
  if (!IsAvailable()) return nullptr;
  // Over the cache itself (caching is never off here), so that the walk
  // leaves the application's cursor alone.
  for (CTMSequenceSegment* s : GetCached()) {
    if (!s) break;
    if (s->GetTrackSolutionId() == track_solution_id && s->GetSegmentId() == segment_id) return s;
  }
  return nullptr;
}

void CTrackSolutionContainer::Notify(uint32_t kind, uint32_t request_id) {
  // The cache has changed already (deleted objects are out, a reset has
  // emptied it), so the flagged one is always a cached object or none.
  flagged_ = nullptr;
  for (CTMTrackSolution* t : GetCached())
    if (t && t->GetFlagsBit0()) flagged_ = t;
  CTMContainer::Notify(kind, request_id);
}
