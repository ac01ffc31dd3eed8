// The traits rows of the decoder manager's event kinds that the exported
// functions reach through an event-data handle (see export_shapes.h): the
// owner is the handle's decoder event data, the container the kind's.
//
// Application thread only, like every export.
#pragma once

#include "managers/decoder/decoder_event_data.h"
#include "sdk/exports/handles.h"

namespace exports {

// Compile-time rows that tell the shared export templates how to reach one kind of decoder event.
// The base fixes the handle type, the step from handle to CDMEventData and the edit policy; the
// derived rows add a container accessor and, for some kinds, Insert or Update. A template calls
// Owner first and goes on to Container or the edit only when the result is non-null. The rows hold
// no data, and a template that needs a member its row lacks does not compile.
struct DecoderEventKind {
  using Handle = vkr_eventdata_t;
  // While this is false, EditsMayGoOut takes its constexpr else branch, so the rows need no
  // IsStreaming member.
  static constexpr bool kEditsNeedStreaming = false;
  // The templates test this pointer before they form the reference Container takes, so a null
  // becomes their NULL or 0 result.
  static CDMEventData* Owner(vkr_eventdata_t* events) { return DecoderEventsOf(events); }
};

struct PassingKind : DecoderEventKind {
  static CPassingContainer& Container(CDMEventData& d) { return d.GetPassingContainer(); }
  static CDMModifyPassing* Update(CDMEventData& d, uint32_t id) { return d.UpdatePassing(id); }
};
struct ManualEventKind : DecoderEventKind {
  static CManualEventContainer& Container(CDMEventData& d) { return d.GetManualEventContainer(); }
  static CDMModifyManualEvent* Insert(CDMEventData& d) { return d.InsertManualEvent(); }
  static CDMModifyManualEvent* Update(CDMEventData& d, uint32_t id) { return d.UpdateManualEvent(id); }
};
struct TwoWayMessageKind : DecoderEventKind {
  static CTwoWayMessageContainer& Container(CDMEventData& d) { return d.GetTwoWayMessageContainer(); }
  static CDMModifyTwoWayMessage* Insert(CDMEventData& d) { return d.InsertTwoWayMessage(); }
};
struct AuxEventKind : DecoderEventKind {
  static CAuxEventContainer& Container(CDMEventData& d) { return d.GetAuxEventContainer(); }
};
struct DriverInfoKind : DecoderEventKind {
  static CDriverInfoContainer& Container(CDMEventData& d) { return d.GetDriverInfoContainer(); }
};
struct AuxStatusKind : DecoderEventKind {
  static CAuxStatusContainer& Container(CDMEventData& d) { return d.GetAuxStatusContainer(); }
};
struct DecoderStatusKind : DecoderEventKind {
  static CDecoderStatusContainer& Container(CDMEventData& d) { return d.GetDecoderStatusContainer(); }
};
struct LoopStatusKind : DecoderEventKind {
  static CLoopStatusContainer& Container(CDMEventData& d) { return d.GetLoopStatusContainer(); }
};
struct TransponderStatusKind : DecoderEventKind {
  static CTransponderStatusContainer& Container(CDMEventData& d) { return d.GetTransponderStatusContainer(); }
};

}  // namespace exports
