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

#include "managers/timing/timing_comm_observer.h"
#include "managers/timing/timing_configuration.h"
#include "managers/timing/timing_protocol.h"
#include "managers/timing/timing_records.h"
#include "transport/hwl_container.h"
#include "transport/modify_container.h"

template <typename T, typename TModify, void (CTICommObserver::*Operation)(uint32_t, uint32_t, CObjectVector<T>&)>
class CTIContainer
    : public CNotifyingContainer<CModifyContainer<uint32_t, T, TModify>, CTICommObserver, Operation> {
  using Base = CNotifyingContainer<CModifyContainer<uint32_t, T, TModify>, CTICommObserver, Operation>;

 public:
  CTIContainer(CReportTarget<CTICommObserver> target, const char* type_name, uint32_t base_id)
      : Base(target, type_name, base_id, kTimingManagerVersion) {}

  // The timing manager's subscription: on, no time window, request id and
  // event-data id 0; only the system setup varies.
  bool Request(uint32_t system_setup_id) { return Base::Request(true, system_setup_id, kOpenTime, kOpenTime, 0, 0); }
};

using CEventContainer = CTIContainer<CTIEvent, CTIModifyEvent, &CTICommObserver::OnEvents>;
using CRunGroupContainer = CTIContainer<CTIRunGroup, CTIModifyRunGroup, &CTICommObserver::OnRunGroups>;
using CRunRangeContainer = CTIContainer<CTIRunRange, CTIModifyRunRange, &CTICommObserver::OnRunRanges>;
using CCompetitorGroupContainer =
    CTIContainer<CTICompetitorGroup, CTIModifyCompetitorGroup, &CTICommObserver::OnCompetitorGroups>;
using CCompetitorContainer = CTIContainer<CTICompetitor, CTIModifyCompetitor, &CTICommObserver::OnCompetitors>;

class CRunContainer : public CTIContainer<CTIRun, CTIModifyRun, &CTICommObserver::OnRuns> {
 public:
  explicit CRunContainer(CReportTarget<CTICommObserver> target) : CTIContainer(target, "run", kTiRuns) {}

  // 0x14001E with the cached run's system-setup id and id; false, with no
  // line and nothing sent, without run data, without the id map, for a run
  // that is not cached, or without a sender.
  bool StartRun(uint32_t run_id) { return SendRunMessage(kTiStartRun, run_id); }
  // The same with 0x14001F.
  bool StopRun(uint32_t run_id) { return SendRunMessage(kTiStopRun, run_id); }

 private:
  bool SendRunMessage(uint32_t id, uint32_t run_id);
};

class CTimingConfigurationContainer
    : public CTIContainer<CTITimingConfiguration, CTIModifyTimingConfiguration,
                          &CTICommObserver::OnTimingConfigurations> {
 public:
  explicit CTimingConfigurationContainer(CReportTarget<CTICommObserver> target)
      : CTIContainer(target, "timing-configuration", kTiTimingConfigurations) {}

  // The first cached configuration (in arrival order) of the track
  // solution, without the id map: of two cached under the same id the older
  // one. The walk cursor of GetHead and GetNext is left where it is.
  CTITimingConfiguration* FindByTrackSolutionId(uint32_t track_solution_id) const;
};
