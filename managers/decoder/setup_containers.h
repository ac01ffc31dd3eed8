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

#include "kestro_sdk_client.h"
#include "managers/decoder/decoder.h"
#include "managers/decoder/decoder_comm_observer.h"
#include "managers/decoder/decoder_protocol.h"
#include "managers/decoder/setup_objects.h"
#include "managers/edit_rights.h"
#include "managers/kind_row.h"
#include "transport/hwl_container.h"
#include "transport/modify_container.h"

class CDecoderContainer;
class CIOTerminalContainer;
class CLoopContainer;
class CTransponderContainer;
class CTransponderGroupContainer;

// A kind row of the decoder manager's setup data (kind_row.h) with its
// observer operation.
template <typename TObject, typename TModify, typename TContainer,
          void (CDMCommObserver::*TOperation)(uint32_t, uint32_t, CObjectVector<TObject>&)>
struct CDMKindRow : CKindRow<TObject, TModify, TContainer> {
  static constexpr void (CDMCommObserver::*kOperation)(uint32_t, uint32_t, CObjectVector<TObject>&) = TOperation;
};

// Decoders are read-only; the comm hears of their lists first (its decoder
// index and the online set).
struct CDMDecoderKind : CDMKindRow<CDMDecoder, void, CDecoderContainer, &CDMCommObserver::OnDecoders> {
  static constexpr const char* kName = "decoder";
  static constexpr uint32_t kBaseId = kDmDecoders;
  static constexpr uint32_t kDataType = 1;
  static constexpr uint32_t kObjectData = VKR_OBJECTDATA_DECODER;
  static constexpr bool kHeardFirst = true;
  static constexpr CKindRights kRights = {"a decoder", kLevelNever, kLevelNever, kLevelNever, true};
  // A decoder's JSON is that of its connection.
  static constexpr uint64_t kJsonMask = CDMDecoder::kConnectionMask;
};
struct CDMIOTerminalKind
    : CDMKindRow<CDMIOTerminal, CDMModifyIOTerminal, CIOTerminalContainer, &CDMCommObserver::OnIOTerminals> {
  static constexpr const char* kName = "I/O terminal";
  static constexpr uint32_t kBaseId = kDmIOTerminals;
  static constexpr uint32_t kDataType = 2;
  static constexpr uint32_t kObjectData = VKR_OBJECTDATA_IOTERMINAL;
  static constexpr CKindRights kRights = {"an I/O terminal", kLevelEdit, kLevelEdit, kLevelDelete, true};
  static constexpr uint64_t kJsonMask = CDMIOTerminal::kJsonMask;
};
struct CDMLoopKind : CDMKindRow<CDMLoop, CDMModifyLoop, CLoopContainer, &CDMCommObserver::OnLoops> {
  static constexpr const char* kName = "loop";
  static constexpr uint32_t kBaseId = kDmLoops;
  static constexpr uint32_t kDataType = 3;
  static constexpr uint32_t kObjectData = VKR_OBJECTDATA_LOOP;
  static constexpr CKindRights kRights = {"a loop", kLevelEdit, kLevelEdit, kLevelDelete, true};
  static constexpr uint64_t kJsonMask = CDMLoop::kJsonMask;
};
struct CDMTransponderKind
    : CDMKindRow<CDMTransponder, CDMModifyTransponder, CTransponderContainer, &CDMCommObserver::OnTransponders> {
  static constexpr const char* kName = "transponder";
  static constexpr uint32_t kBaseId = kDmTransponders;
  static constexpr uint32_t kDataType = 4;
  static constexpr uint32_t kObjectData = VKR_OBJECTDATA_TRANSPONDER;
  static constexpr CKindRights kRights = {"a transponder", kLevelEdit, kLevelEdit, kLevelDelete, true};
  static constexpr uint64_t kJsonMask = CDMTransponder::kJsonMask;
};
struct CDMTransponderGroupKind : CDMKindRow<CDMTransponderGroup, CDMModifyTransponderGroup, CTransponderGroupContainer,
                                            &CDMCommObserver::OnTransponderGroups> {
  static constexpr const char* kName = "transponder-group";
  static constexpr uint32_t kBaseId = kDmTransponderGroups;
  static constexpr uint32_t kDataType = 5;
  static constexpr uint32_t kObjectData = VKR_OBJECTDATA_TRANSPONDERGROUP;
  static constexpr CKindRights kRights = {"a transponder-group", kLevelEdit, kLevelEdit, kLevelDelete, true};
  static constexpr uint64_t kJsonMask = CDMTransponderGroup::kJsonMask;
};

// The decoder manager's setup kinds and its orders: the containers (and
// resets); after a system-setup reply decoders, I/O terminals, loops,
// transponder groups, transponders; commits and rollbacks (decoders have
// no edits); the replay to a new observer; and what leaving a system
// setup resets.
struct CDMKinds {
  using All = CKindList<CDMDecoderKind, CDMIOTerminalKind, CDMLoopKind, CDMTransponderKind, CDMTransponderGroupKind>;
  using Resubscribe =
      CKindList<CDMDecoderKind, CDMIOTerminalKind, CDMLoopKind, CDMTransponderGroupKind, CDMTransponderKind>;
  using Commit = CKindList<CDMIOTerminalKind, CDMLoopKind, CDMTransponderGroupKind, CDMTransponderKind>;
  using Replay = CKindList<CDMLoopKind, CDMIOTerminalKind, CDMDecoderKind, CDMTransponderGroupKind, CDMTransponderKind>;
  using Leave = CKindList<CDMTransponderGroupKind, CDMTransponderKind, CDMIOTerminalKind, CDMLoopKind, CDMDecoderKind>;
};

// An editable setup container of the decoder manager, by its row.
template <typename Kind>
class CDMSetupContainer
    : public CNotifyingContainer<CModifyContainer<uint32_t, typename Kind::Object, typename Kind::Modify>,
                                 CDMCommObserver, Kind::kOperation> {
  using Base = CNotifyingContainer<CModifyContainer<uint32_t, typename Kind::Object, typename Kind::Modify>,
                                   CDMCommObserver, Kind::kOperation>;

 public:
  explicit CDMSetupContainer(CReportTarget<CDMCommObserver> target)
      : Base(target, Kind::kName, Kind::kBaseId, kDecoderManagerVersion) {}
};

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

class CIOTerminalContainer : public CDMSetupContainer<CDMIOTerminalKind> {
 public:
  enum : uint32_t {
    kOutputState = 0x30060,
    kAnalogOutputDac = 0x30061,
  };
  static constexpr uint32_t kOutputSize = 10;

  using CDMSetupContainer::CDMSetupContainer;

  // u32 system setup, u32 terminal, u8 output, u8 state or value; the
  // caller gives every value.
  bool SetOutputState(uint32_t system_setup_id, uint32_t ioterminal_id, uint8_t output, uint8_t state);
  bool SetAnalogOutputDac(uint32_t system_setup_id, uint32_t ioterminal_id, uint8_t output, uint8_t value);

 private:
  bool SendOutput(uint32_t id, uint32_t system_setup_id, uint32_t ioterminal_id, uint8_t output, uint8_t value);
};

class CLoopContainer : public CDMSetupContainer<CDMLoopKind> {
 public:
  using CDMSetupContainer::CDMSetupContainer;
};
class CTransponderContainer : public CDMSetupContainer<CDMTransponderKind> {
 public:
  using CDMSetupContainer::CDMSetupContainer;
};
class CTransponderGroupContainer : public CDMSetupContainer<CDMTransponderGroupKind> {
 public:
  using CDMSetupContainer::CDMSetupContainer;
};
