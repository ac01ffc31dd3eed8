// The seven containers of the track manager, one per object kind, each an
// editable keyed container (transport/modify_container.h) keyed by the u32
// object id, reporting every change to its comm's observer places (with the
// comm heard first where it keeps lookups or indexes over the kind).
//
// The kind rows are the kind table that the comm and the exports read: the
// object and copy classes, the container, the observer operation, the type
// name of the trace lines, the base id, the manager's data type number, the
// edit rights with the noun of the refusal lines, and whether an insert
// names the track solution the new object belongs to.
//
// Two containers add to the template: the track-solution container keeps
// the last cached track solution whose flags bit 0 is set (recomputed at
// every notification, before anyone hears of it), and the sequence-segment
// container finds a sequence segment by track solution and segment.
//
// Application thread only; no locks. The containers belong to the comm.
#pragma once

#include <cstdint>

#include "kestro_sdk_client.h"
#include "managers/edit_rights.h"
#include "managers/kind_row.h"
#include "managers/track/segment_diag_settings.h"
#include "managers/track/track_comm_observer.h"
#include "managers/track/track_protocol.h"
#include "managers/track/track_records.h"
#include "managers/track/track_segment.h"
#include "transport/hwl_container.h"
#include "transport/modify_container.h"

class CSectorContainer;
class CSegmentContainer;
class CSegmentDiagSettingsContainer;
class CSequenceContainer;
class CSequenceSegmentContainer;
class CTrackSolutionContainer;
class CTrackSolutionGroupContainer;

// A kind row of the track manager (kind_row.h) with its observer operation.
template <typename TObject, typename TModify, typename TContainer,
          void (CTMCommObserver::*TOperation)(uint32_t, uint32_t, CObjectVector<TObject>&)>
struct CTMKindRow : CKindRow<TObject, TModify, TContainer> {
  static constexpr void (CTMCommObserver::*kOperation)(uint32_t, uint32_t, CObjectVector<TObject>&) = TOperation;
  // Every field of the JSON form but the tail's.
  static constexpr uint64_t kJsonMask = JsonMaskWithout(TObject::kTailBit);
};

struct CTMSectorKind : CTMKindRow<CTMSector, CTMModifySector, CSectorContainer, &CTMCommObserver::OnSectors> {
  static constexpr const char* kName = "sector";
  static constexpr uint32_t kBaseId = kTmSectors;
  static constexpr uint32_t kDataType = 1;
  static constexpr uint32_t kObjectData = VKR_OBJECTDATA_SECTOR;
  static constexpr bool kHeardFirst = true;
  static constexpr bool kInTrackSolution = true;
  static void SetParent(Modify& copy, uint32_t track_solution_id) {
    copy.MutableRecord().tracksolutionid = track_solution_id;
  }
  static constexpr CKindRights kRights = {"a sector", kLevelEdit, kLevelEdit, kLevelDelete, true};
};
struct CTMSegmentKind : CTMKindRow<CTMSegment, CTMModifySegment, CSegmentContainer, &CTMCommObserver::OnSegments> {
  static constexpr const char* kName = "segment";
  static constexpr uint32_t kBaseId = kTmSegments;
  static constexpr uint32_t kDataType = 2;
  static constexpr uint32_t kObjectData = VKR_OBJECTDATA_SEGMENT;
  static constexpr bool kHeardFirst = true;
  static constexpr bool kInTrackSolution = false;
  static constexpr CKindRights kRights = {"a segment", kLevelEdit, kLevelEdit, kLevelDelete, true};
};
struct CTMSegmentDiagSettingsKind : CTMKindRow<CTMSegmentDiagSettings, CTMModifySegmentDiagSettings,
                                               CSegmentDiagSettingsContainer, &CTMCommObserver::OnSegmentDiagSettings> {
  static constexpr const char* kName = "segment-diag-settings";
  static constexpr uint32_t kBaseId = kTmSegmentDiagSettings;
  static constexpr uint32_t kDataType = 3;
  static constexpr uint32_t kObjectData = VKR_OBJECTDATA_SEGMENTDIAGSETTINGS;
  static constexpr bool kInTrackSolution = false;
  static constexpr CKindRights kRights = {"a segment-diag-settings", kLevelEdit, kLevelEdit, kLevelDelete, true};
};
struct CTMSequenceKind : CTMKindRow<CTMSequence, CTMModifySequence, CSequenceContainer, &CTMCommObserver::OnSequences> {
  static constexpr const char* kName = "sequence";
  static constexpr uint32_t kBaseId = kTmSequences;
  static constexpr uint32_t kDataType = 4;
  static constexpr uint32_t kObjectData = VKR_OBJECTDATA_SEQUENCE;
  static constexpr bool kHeardFirst = true;
  static constexpr bool kInTrackSolution = true;
  static void SetParent(Modify& copy, uint32_t track_solution_id) {
    copy.MutableRecord().tracksolutionid = track_solution_id;
  }
  static constexpr CKindRights kRights = {"a sequence", kLevelEdit, kLevelEdit, kLevelDelete, true};
};
struct CTMSequenceSegmentKind : CTMKindRow<CTMSequenceSegment, CTMModifySequenceSegment, CSequenceSegmentContainer,
                                           &CTMCommObserver::OnSequenceSegments> {
  static constexpr const char* kName = "sequence-segment";
  static constexpr uint32_t kBaseId = kTmSequenceSegments;
  static constexpr uint32_t kDataType = 5;
  static constexpr uint32_t kObjectData = VKR_OBJECTDATA_SEQUENCESEGMENT;
  static constexpr bool kHeardFirst = true;
  static constexpr bool kInTrackSolution = true;
  static void SetParent(Modify& copy, uint32_t track_solution_id) {
    copy.MutableRecord().tracksolutionid = track_solution_id;
  }
  static constexpr CKindRights kRights = {"a sequence-segment", kLevelEdit, kLevelEdit, kLevelDelete, true};
};
struct CTMTrackSolutionKind : CTMKindRow<CTMTrackSolution, CTMModifyTrackSolution, CTrackSolutionContainer,
                                         &CTMCommObserver::OnTrackSolutions> {
  static constexpr const char* kName = "track-solution";
  static constexpr uint32_t kBaseId = kTmTrackSolutions;
  static constexpr uint32_t kDataType = 6;
  static constexpr uint32_t kObjectData = VKR_OBJECTDATA_TRACKSOLUTION;
  static constexpr bool kHeardFirst = true;
  static constexpr bool kInTrackSolution = false;
  static constexpr CKindRights kRights = {"a track-solution", kLevelEdit, kLevelEdit, kLevelDelete, true};
};
struct CTMTrackSolutionGroupKind : CTMKindRow<CTMTrackSolutionGroup, CTMModifyTrackSolutionGroup,
                                              CTrackSolutionGroupContainer, &CTMCommObserver::OnTrackSolutionGroups> {
  static constexpr const char* kName = "track-solution group";
  static constexpr uint32_t kBaseId = kTmTrackSolutionGroups;
  static constexpr uint32_t kDataType = 7;
  static constexpr uint32_t kObjectData = VKR_OBJECTDATA_TRACKSOLUTIONGROUP;
  static constexpr bool kInTrackSolution = false;
  static constexpr CKindRights kRights = {"a track-solution group", kLevelEdit, kLevelEdit, kLevelDelete, true};
};

// The track manager's kinds: the containers in table order, and the order
// in which the requested kinds subscribe again after a system-setup reply
// (group, track solution, sector, segment, segment diagnostic settings,
// sequence, sequence segment).
struct CTMKinds {
  using All = CKindList<CTMSectorKind, CTMSegmentKind, CTMSegmentDiagSettingsKind, CTMSequenceKind,
                        CTMSequenceSegmentKind, CTMTrackSolutionKind, CTMTrackSolutionGroupKind>;
  using Resubscribe = CKindList<CTMTrackSolutionGroupKind, CTMTrackSolutionKind, CTMSectorKind, CTMSegmentKind,
                                CTMSegmentDiagSettingsKind, CTMSequenceKind, CTMSequenceSegmentKind>;
};

// The container of a kind row: its name, base id and the track manager's
// version word, reporting to the target with the row's operation.
template <typename Kind>
class CTMContainer
    : public CNotifyingContainer<CModifyContainer<uint32_t, typename Kind::Object, typename Kind::Modify>,
                                 CTMCommObserver, Kind::kOperation> {
 public:
  using KindRow = Kind;
  using Base = CNotifyingContainer<CModifyContainer<uint32_t, typename Kind::Object, typename Kind::Modify>,
                                   CTMCommObserver, Kind::kOperation>;

  explicit CTMContainer(CReportTarget<CTMCommObserver> target)
      : Base(target, Kind::kName, Kind::kBaseId, kTrackManagerVersion) {}
};

class CSectorContainer : public CTMContainer<CTMSectorKind> {
 public:
  using CTMContainer::CTMContainer;
};
class CSegmentContainer : public CTMContainer<CTMSegmentKind> {
 public:
  using CTMContainer::CTMContainer;
};
class CSegmentDiagSettingsContainer : public CTMContainer<CTMSegmentDiagSettingsKind> {
 public:
  using CTMContainer::CTMContainer;
};
class CSequenceContainer : public CTMContainer<CTMSequenceKind> {
 public:
  using CTMContainer::CTMContainer;
};

class CSequenceSegmentContainer : public CTMContainer<CTMSequenceSegmentKind> {
 public:
  using CTMContainer::CTMContainer;

  // The first cached sequence segment of the track solution over the
  // segment, in arrival order; none while no all-data list has come.
  CTMSequenceSegment* FindBySegment(uint32_t track_solution_id, uint32_t segment_id) const;
};

class CTrackSolutionContainer : public CTMContainer<CTMTrackSolutionKind> {
 public:
  using CTMContainer::CTMContainer;

  // The last cached track solution, in arrival order, whose flags bit 0 is
  // set; none without one.
  CTMTrackSolution* GetFlaggedTrackSolution() const { return flagged_; }
  // Finds the flagged track solution again, then reports.
  void Notify(uint32_t kind, uint32_t request_id) override;

 private:
  CTMTrackSolution* flagged_ = nullptr;
};

class CTrackSolutionGroupContainer : public CTMContainer<CTMTrackSolutionGroupKind> {
 public:
  using CTMContainer::CTMContainer;
};
