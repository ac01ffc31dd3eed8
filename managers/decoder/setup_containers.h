// The decoder manager's five setup containers, each reporting its lists to
// one operation of CDMCommObserver (the comm's observer places, and for
// decoders the comm itself first, which keeps its index):
//
//   container                     key  object               base id  operation
//   CDecoderContainer             i64  CDMDecoder           0x30012  OnDecoders (read-only)
//   CIOTerminalContainer          u32  CDMIOTerminal        0x30022  OnIOTerminals
//   CLoopContainer                u32  CDMLoop              0x30026  OnLoops
//   CTransponderContainer         u32  CDMTransponder       0x30042  OnTransponders
//   CTransponderGroupContainer    u32  CDMTransponderGroup  0x3003E  OnTransponderGroups
//
// All carry the version word 1.0.66 and keep the template defaults (id map
// on, caching on, option word all ones). The decoder container also sends
// the decoder commands, the I/O-terminal container the output commands;
// each command goes to the manager at once, with request id 0 and event-data
// id 0, and answers whether it was sent (false without a sender, and for a
// decoder the container does not hold).
//
// The comm owns the containers; application thread only.
#pragma once

#include <cstdint>

#include "managers/decoder/decoder.h"
#include "managers/decoder/decoder_comm_observer.h"
#include "managers/decoder/setup_objects.h"
#include "transport/hwl_container.h"
#include "transport/modify_container.h"

// An editable setup container of the decoder manager.
template <typename Object, typename Modify,
          void (CDMCommObserver::*Operation)(uint32_t, uint32_t, CObjectVector<Object>&)>
using CDMSetupContainer = CNotifyingContainer<CModifyContainer<uint32_t, Object, Modify>, CDMCommObserver, Operation>;

class CDecoderContainer
    : public CNotifyingContainer<CHWLContainer<int64_t, CDMDecoder>, CDMCommObserver, &CDMCommObserver::OnDecoders> {
 public:
  // Command ids and the exact sizes of their bodies.
  enum : uint32_t {
    kConnect = 0x3004E,
    kDisconnect = 0x30050,
    kConnectById = 0x30051,
    kIdentify = 0x30053,
  };
  static constexpr uint32_t kConnectSize = 18;
  static constexpr uint32_t kDisconnectSize = 12;
  static constexpr uint32_t kConnectByIdSize = 20;
  static constexpr uint32_t kIdentifySize = 24;

  explicit CDecoderContainer(CReportTarget<CDMCommObserver> target);

  // Connect by address: u32 system setup, loop, I/O terminal, the address
  // (its octets in order), u16 port. Nothing is looked up.
  bool Connect(uint32_t ip, uint16_t port, uint32_t system_setup_id, uint32_t loop_id, uint32_t ioterminal_id);
  // For a decoder the container holds: connect it (the caller's system
  // setup), disconnect it, identify it (the decoder's own system setup).
  bool ConnectById(int64_t id, uint32_t system_setup_id, uint32_t loop_id, uint32_t ioterminal_id);
  bool Disconnect(int64_t id);
  bool Identify(int64_t id, uint32_t first, int64_t second);
};

class CIOTerminalContainer
    : public CDMSetupContainer<CDMIOTerminal, CDMModifyIOTerminal, &CDMCommObserver::OnIOTerminals> {
 public:
  enum : uint32_t {
    kOutputState = 0x30060,
    kAnalogOutputDac = 0x30061,
  };
  static constexpr uint32_t kOutputSize = 10;

  explicit CIOTerminalContainer(CReportTarget<CDMCommObserver> target);

  // u32 system setup, u32 terminal, u8 output, u8 state or value; the
  // caller gives every value.
  bool SetOutputState(uint32_t system_setup_id, uint32_t ioterminal_id, uint8_t output, uint8_t state);
  bool SetAnalogOutputDac(uint32_t system_setup_id, uint32_t ioterminal_id, uint8_t output, uint8_t value);

 private:
  bool SendOutput(uint32_t id, uint32_t system_setup_id, uint32_t ioterminal_id, uint8_t output, uint8_t value);
};

using CLoopContainer = CDMSetupContainer<CDMLoop, CDMModifyLoop, &CDMCommObserver::OnLoops>;
using CTransponderContainer = CDMSetupContainer<CDMTransponder, CDMModifyTransponder, &CDMCommObserver::OnTransponders>;
using CTransponderGroupContainer =
    CDMSetupContainer<CDMTransponderGroup, CDMModifyTransponderGroup, &CDMCommObserver::OnTransponderGroups>;
