// The seven containers of the timing manager's objects, one per kind: each
// an editable keyed container (u32 key read after the system-setup id of
// every entry) that reports its lists to the observer places of the comm
// (CTICommObserver's operation of its kind) and, on its own, replays its
// data to a new observer. They keep the default options for their whole
// life: id map kept, caching on, option word all ones.
//
//   kind                   base id   type name in log lines   key
//   events                 0x140006  "event"                  id
//   run groups             0x14000A  "run-group"              id
//   run ranges             0x14000E  "run-range"              id
//   runs                   0x140012  "run"                    id
//   competitor groups      0x140016  "competitor-group"       id
//   competitors            0x14001A  "competitor"             id
//   timing configurations  0x140100  "timing-configuration"   track-solution id
//
// The run container also sends the start and stop of a cached run; the
// timing-configuration container also finds a configuration by walking.
//
// Ownership: the comm owns the containers; each owns its cached objects and
// its pending copies.
//
// Application thread only; no locks.
#pragma once

#include <cstdint>

#include "managers/edit_rights.h"
#include "managers/kind_row.h"
#include "managers/timing/timing_comm_observer.h"
#include "managers/timing/timing_configuration.h"
#include "managers/timing/timing_protocol.h"
#include "managers/timing/timing_records.h"
#include "transport/hwl_container.h"
#include "transport/modify_container.h"

class CEventContainer;
class CRunGroupContainer;
class CRunRangeContainer;
class CRunContainer;
class CCompetitorGroupContainer;
class CCompetitorContainer;
class CTimingConfigurationContainer;

// A kind row of the timing manager (kind_row.h) with its observer
// operation. The manager's subscriptions are never withdrawn: a request to
// withdraw is refused (false) and changes nothing.
template <typename TObject, typename TModify, typename TContainer,
          void (CTICommObserver::*TOperation)(uint32_t, uint32_t, CObjectVector<TObject>&)>
struct CTIKindRow : CKindRow<TObject, TModify, TContainer> {
  static constexpr void (CTICommObserver::*kOperation)(uint32_t, uint32_t, CObjectVector<TObject>&) = TOperation;
  static constexpr uint64_t kJsonMask = JsonMaskWithout(TObject::kTailBit);
  static bool Request(TContainer& container, bool on, uint32_t system_setup_id, uint32_t /*request_id*/) {
    if (!on) return false;
    container.Request(system_setup_id);
    return true;
  }
};

struct CTIEventKind : CTIKindRow<CTIEvent, CTIModifyEvent, CEventContainer, &CTICommObserver::OnEvents> {
  static constexpr const char* kName = "event";
  static constexpr uint32_t kBaseId = kTiEvents;
  static constexpr uint32_t kDataType = 3;
  static constexpr CKindRights kRights = {"an event", kLevelEdit, kLevelEdit, kLevelDelete, true};
};
struct CTIRunGroupKind : CTIKindRow<CTIRunGroup, CTIModifyRunGroup, CRunGroupContainer, &CTICommObserver::OnRunGroups> {
  static constexpr const char* kName = "run-group";
  static constexpr uint32_t kBaseId = kTiRunGroups;
  static constexpr uint32_t kDataType = 5;
  static constexpr CKindRights kRights = {"a run-group", kLevelEdit, kLevelEdit, kLevelDelete, true};
  static void SetParent(Modify& copy, uint32_t event_id) { copy.MutableRecord().eventid = event_id; }
};
struct CTIRunRangeKind : CTIKindRow<CTIRunRange, CTIModifyRunRange, CRunRangeContainer, &CTICommObserver::OnRunRanges> {
  static constexpr const char* kName = "run-range";
  static constexpr uint32_t kBaseId = kTiRunRanges;
  static constexpr uint32_t kDataType = 6;
  static constexpr CKindRights kRights = {"a run-range", kLevelDelete, kLevelDelete, kLevelDelete, true};
  static void SetParent(Modify& copy, uint32_t run_id) { copy.SetRunId(run_id); }
};
struct CTIRunKind : CTIKindRow<CTIRun, CTIModifyRun, CRunContainer, &CTICommObserver::OnRuns> {
  static constexpr const char* kName = "run";
  static constexpr uint32_t kBaseId = kTiRuns;
  static constexpr uint32_t kDataType = 4;
  static constexpr CKindRights kRights = {"a run", kLevelEdit, kLevelEdit, kLevelDelete, true};
  static void SetParent(Modify& copy, uint32_t run_group_id) { copy.MutableRecord().rungroupid = run_group_id; }
};
struct CTICompetitorGroupKind : CTIKindRow<CTICompetitorGroup, CTIModifyCompetitorGroup, CCompetitorGroupContainer,
                                           &CTICommObserver::OnCompetitorGroups> {
  static constexpr const char* kName = "competitor-group";
  static constexpr uint32_t kBaseId = kTiCompetitorGroups;
  static constexpr uint32_t kDataType = 2;
  static constexpr CKindRights kRights = {"a competitor group", kLevelEdit, kLevelEdit, kLevelDelete, true};
};
struct CTICompetitorKind
    : CTIKindRow<CTICompetitor, CTIModifyCompetitor, CCompetitorContainer, &CTICommObserver::OnCompetitors> {
  static constexpr const char* kName = "competitor";
  static constexpr uint32_t kBaseId = kTiCompetitors;
  static constexpr uint32_t kDataType = 1;
  static constexpr CKindRights kRights = {"a competitor", kLevelEdit, kLevelEdit, kLevelDelete, true};
  static void SetParent(Modify& copy, uint32_t competitor_group_id) {
    copy.MutableRecord().competitorgroupid = competitor_group_id;
  }
};
struct CTITimingConfigurationKind
    : CTIKindRow<CTITimingConfiguration, CTIModifyTimingConfiguration, CTimingConfigurationContainer,
                 &CTICommObserver::OnTimingConfigurations> {
  static constexpr const char* kName = "timing-configuration";
  static constexpr uint32_t kBaseId = kTiTimingConfigurations;
  static constexpr uint32_t kDataType = 7;
  static constexpr CKindRights kRights = {"a timing-configuration", kLevelEdit, kLevelEdit, kLevelDelete, true};
  // A configuration's key is always checked: there is one per track solution.
  static bool InsertChecks(uint32_t) { return true; }
};

// The timing manager's kinds: the containers in table order (resets,
// commits, rollbacks, the replay), and the order in which the requested
// ones subscribe again after a system-setup reply.
struct CTIKinds {
  using All = CKindList<CTIEventKind, CTIRunGroupKind, CTIRunRangeKind, CTIRunKind, CTICompetitorGroupKind,
                        CTICompetitorKind, CTITimingConfigurationKind>;
  using Resubscribe = CKindList<CTIEventKind, CTIRunGroupKind, CTIRunKind, CTIRunRangeKind, CTICompetitorGroupKind,
                                CTICompetitorKind, CTITimingConfigurationKind>;
};

// The container of a kind row: its name, base id and the timing manager's
// version word, reporting to the target with the row's operation.
template <typename Kind>
class CTIContainer
    : public CNotifyingContainer<CModifyContainer<uint32_t, typename Kind::Object, typename Kind::Modify>,
                                 CTICommObserver, Kind::kOperation> {
  using Base = CNotifyingContainer<CModifyContainer<uint32_t, typename Kind::Object, typename Kind::Modify>,
                                   CTICommObserver, Kind::kOperation>;

 public:
  explicit CTIContainer(CReportTarget<CTICommObserver> target)
      : Base(target, Kind::kName, Kind::kBaseId, kTimingManagerVersion) {}

  // The timing manager's subscription: on, no time window, request id and
  // event-data id 0; only the system setup varies.
  bool Request(uint32_t system_setup_id) { return Base::Request(true, system_setup_id, kOpenTime, kOpenTime, 0, 0); }
};

class CEventContainer : public CTIContainer<CTIEventKind> {
 public:
  using CTIContainer::CTIContainer;
};
class CRunGroupContainer : public CTIContainer<CTIRunGroupKind> {
 public:
  using CTIContainer::CTIContainer;
};
class CRunRangeContainer : public CTIContainer<CTIRunRangeKind> {
 public:
  using CTIContainer::CTIContainer;
};
class CCompetitorGroupContainer : public CTIContainer<CTICompetitorGroupKind> {
 public:
  using CTIContainer::CTIContainer;
};
class CCompetitorContainer : public CTIContainer<CTICompetitorKind> {
 public:
  using CTIContainer::CTIContainer;
};

class CRunContainer : public CTIContainer<CTIRunKind> {
 public:
  using CTIContainer::CTIContainer;

  // 0x14001E with the cached run's system-setup id and id; false, with no
  // line and nothing sent, without run data, without the id map, for a run
  // that is not cached, or without a sender.
  bool StartRun(uint32_t run_id) { return SendRunMessage(kTiStartRun, run_id); }
  // The same with 0x14001F.
  bool StopRun(uint32_t run_id) { return SendRunMessage(kTiStopRun, run_id); }

 private:
  bool SendRunMessage(uint32_t id, uint32_t run_id);
};

class CTimingConfigurationContainer : public CTIContainer<CTITimingConfigurationKind> {
 public:
  using CTIContainer::CTIContainer;

  // The first cached configuration (in arrival order) of the track
  // solution, without the id map: of two cached under the same id the older
  // one. The walk cursor of GetHead and GetNext is left where it is.
  CTITimingConfiguration* FindByTrackSolutionId(uint32_t track_solution_id) const;
};
