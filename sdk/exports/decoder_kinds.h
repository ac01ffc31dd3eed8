// The traits rows of the decoder manager's setup kinds that the exported
// functions reach through a client handle (see export_shapes.h): each the
// CommKind of the kind's row (managers/decoder/setup_containers.h) over the
// client handle object's decoder comm. Decoders are read-only; their JSON
// is that of their connection fields.
//
// Application thread only, like every export.
#pragma once

#include "managers/decoder/decoder_comm.h"
#include "sdk/exports/handles.h"
#include "sdk/handles/comm_kind.h"

namespace exports {

// How a client handle reaches its decoder comm.
struct DecoderAccess : ClientHandleAccess {
  static CDMComm& CommOf(CVKRClientObserver& client) { return *client.GetDecoderComm(); }
};

using DecoderKind = CommKind<CDMDecoderKind, DecoderAccess>;
using IOTerminalKind = CommKind<CDMIOTerminalKind, DecoderAccess>;
using LoopKind = CommKind<CDMLoopKind, DecoderAccess>;
using TransponderKind = CommKind<CDMTransponderKind, DecoderAccess>;
using TransponderGroupKind = CommKind<CDMTransponderGroupKind, DecoderAccess>;

}  // namespace exports
