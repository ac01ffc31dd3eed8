// The traits rows of the track manager's object kinds that the exported
// functions reach through a client handle (see export_shapes.h): each the
// CommKind of the kind's row (managers/track/track_containers.h) over the
// client handle object's track comm.
//
// Application thread only, like every export.
#pragma once

#include "managers/track/track_comm.h"
#include "sdk/exports/handles.h"
#include "sdk/handles/comm_kind.h"

namespace exports {

// How a client handle reaches its track comm.
struct TrackAccess : ClientHandleAccess {
  static CTMComm& CommOf(CVKRClientObserver& client) { return *client.GetTrackComm(); }
};

using SectorKind = CommKind<CTMSectorKind, TrackAccess>;
using SegmentKind = CommKind<CTMSegmentKind, TrackAccess>;
using SegmentDiagSettingsKind = CommKind<CTMSegmentDiagSettingsKind, TrackAccess>;
using SequenceKind = CommKind<CTMSequenceKind, TrackAccess>;
using SequenceSegmentKind = CommKind<CTMSequenceSegmentKind, TrackAccess>;
using TrackSolutionKind = CommKind<CTMTrackSolutionKind, TrackAccess>;
using TrackSolutionGroupKind = CommKind<CTMTrackSolutionGroupKind, TrackAccess>;

}  // namespace exports
