// The traits rows of the decoder manager's setup kinds that the exported
// functions reach through a client handle (see export_shapes.h): the owner
// is the client handle object, the container the kind's in the client's
// decoder-manager comm, the edits the comm's (with their gates), and the
// edits need a streaming connection. Decoders are read-only; their JSON is
// that of their connection fields.
//
// Application thread only, like every export.
#pragma once

#include "managers/decoder/decoder_comm.h"
#include "sdk/exports/handles.h"

namespace exports {

struct DecoderSetupKind {
  using Handle = vkr_handle_t;
  static constexpr bool kEditsNeedStreaming = true;
  static CVKRClientObserver* Owner(vkr_handle_t* handle) { return ClientOf(handle); }
  static bool IsStreaming(CVKRClientObserver& client) { return client.IsStreaming(); }
  static CDMComm& Comm(CVKRClientObserver& client) { return *client.GetDecoderComm(); }
};

struct DecoderKind : DecoderSetupKind {
  static constexpr uint64_t kJsonMask = CDMDecoder::kConnectionMask;
  static CDecoderContainer& Container(CVKRClientObserver& c) { return Comm(c).GetDecoderContainer(); }
};
// An editable kind: its container and its four edits on the comm.
template <typename C, C& (CDMComm::*ContainerOf)(), typename C::Modify* (CDMComm::*InsertOf)(uint32_t),
          typename C::Modify* (CDMComm::*UpdateOf)(uint32_t), bool (CDMComm::*DeleteOf)(uint32_t),
          typename C::Modify* (CDMComm::*GetModifyOf)(const void*)>
struct EditableDecoderKind : DecoderSetupKind {
  static constexpr uint64_t kJsonMask = C::Object::kJsonMask;
  static C& Container(CVKRClientObserver& c) { return (Comm(c).*ContainerOf)(); }
  static typename C::Modify* Insert(CVKRClientObserver& c, uint32_t id) { return (Comm(c).*InsertOf)(id); }
  static typename C::Modify* Update(CVKRClientObserver& c, uint32_t id) { return (Comm(c).*UpdateOf)(id); }
  static bool Delete(CVKRClientObserver& c, uint32_t id) { return (Comm(c).*DeleteOf)(id); }
  static typename C::Modify* GetModify(CVKRClientObserver& c, const void* handle) {
    return (Comm(c).*GetModifyOf)(handle);
  }
};

using IOTerminalKind =
    EditableDecoderKind<CIOTerminalContainer, &CDMComm::GetIOTerminalContainer, &CDMComm::InsertIOTerminal,
                        &CDMComm::UpdateIOTerminal, &CDMComm::DeleteIOTerminal, &CDMComm::GetModifyIOTerminal>;
using LoopKind = EditableDecoderKind<CLoopContainer, &CDMComm::GetLoopContainer, &CDMComm::InsertLoop,
                                     &CDMComm::UpdateLoop, &CDMComm::DeleteLoop, &CDMComm::GetModifyLoop>;
using TransponderKind =
    EditableDecoderKind<CTransponderContainer, &CDMComm::GetTransponderContainer, &CDMComm::InsertTransponder,
                        &CDMComm::UpdateTransponder, &CDMComm::DeleteTransponder, &CDMComm::GetModifyTransponder>;
using TransponderGroupKind =
    EditableDecoderKind<CTransponderGroupContainer, &CDMComm::GetTransponderGroupContainer,
                        &CDMComm::InsertTransponderGroup, &CDMComm::UpdateTransponderGroup,
                        &CDMComm::DeleteTransponderGroup, &CDMComm::GetModifyTransponderGroup>;

}  // namespace exports
