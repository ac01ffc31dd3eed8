// The traits rows of the track manager's object kinds that the exported
// functions reach through a client handle (see export_shapes.h): the owner
// is the client handle object, whose track comm holds the kinds; the
// operations are the comm's, by the kind's row (managers/track/
// track_containers.h); edits need a streaming connection; the JSON mask
// leaves out the kind's database group.
//
// Application thread only, like every export.
#pragma once

#include <cstdint>

#include "managers/track/track_comm.h"
#include "sdk/exports/handles.h"

namespace exports {

template <typename Row, uint64_t Mask>
struct TrackKind {
  using Handle = vkr_handle_t;
  static constexpr bool kEditsNeedStreaming = true;
  static constexpr uint64_t kJsonMask = Mask;

  static CVKRClientObserver* Owner(vkr_handle_t* handle) { return ClientOf(handle); }
  static bool IsStreaming(CVKRClientObserver& client) { return client.IsStreaming(); }
  static typename Row::Container& Container(CVKRClientObserver& client) {
    return client.GetTrackComm()->Container<Row>();
  }
  static typename Row::Modify* Insert(CVKRClientObserver& client, uint32_t id) {
    return client.GetTrackComm()->Insert<Row>(id);
  }
  // The kinds that live in a track solution: a NULL record is refused.
  static typename Row::Modify* Insert(CVKRClientObserver& client, const qbx_tracksolution_t* track_solution,
                                      uint32_t id) {
    return track_solution ? client.GetTrackComm()->Insert<Row>(track_solution->id, id) : nullptr;
  }
  static typename Row::Modify* Update(CVKRClientObserver& client, uint32_t id) {
    return client.GetTrackComm()->Update<Row>(id);
  }
  static bool Delete(CVKRClientObserver& client, uint32_t id) { return client.GetTrackComm()->Delete<Row>(id); }
  static typename Row::Modify* GetModify(CVKRClientObserver& client, const void* handle) {
    return client.GetTrackComm()->GetModify<Row>(handle);
  }
};

using SectorKind = TrackKind<CTMSectorKind, 0xFFFFFFFFFFFFFDFFull>;
using SegmentKind = TrackKind<CTMSegmentKind, 0xFFFFFFFFFFFFDFFFull>;
using SegmentDiagSettingsKind = TrackKind<CTMSegmentDiagSettingsKind, 0xFFFFFFFFFFFFFF7Full>;
using SequenceKind = TrackKind<CTMSequenceKind, 0xFFFFFFFFFFFFFFBFull>;
using SequenceSegmentKind = TrackKind<CTMSequenceSegmentKind, 0xFFFFFFFFFFFFFDFFull>;
using TrackSolutionKind = TrackKind<CTMTrackSolutionKind, 0xFFFFFFFFFFFFFF7Full>;
using TrackSolutionGroupKind = TrackKind<CTMTrackSolutionGroupKind, 0xFFFFFFFFFFFFFFDFull>;

}  // namespace exports
