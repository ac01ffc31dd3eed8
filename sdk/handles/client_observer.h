// CVKRClientObserver: the object behind a vkr_handle_t. It is the appliance
// client of the handle and, through one observer part per manager comm, the
// observer of those comms: every notification of a comm reaches its part and
// becomes a call of the application's callback for that kind of object, or a
// follow-up request to the other comms (re-subscription after a manager
// connects, system-setup following between the managers). It keeps the
// application's callback pointers, the event-data handles made on it and the
// object-data operations behind vkr_objectdata_*.
//
// The parts are small members rather than base classes: the comm observer
// interfaces share operation names (connected, reset, ...), and each manager
// needs its own answer to them.
//
// Threads: application thread only; callbacks run inside the pump.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/object_vector.h"
#include "kestro_sdk_graphics.h"
#include "managers/appliance/appliance_comm_observer.h"
#include "managers/beacon/beacon_comm_observer.h"
#include "managers/decoder/decoder_comm_observer.h"
#include "managers/graphics/graphics_comm_observer.h"
#include "managers/track/track_comm_observer.h"
#include "sdk/handles/client_timing.h"
#include "sdk/handles/vkr_client.h"

class CTMModifySegment;
class CVKREventDataObserver;

// The chart-image callback of a client handle: the image's record, its bytes
// (null when it has none) and their number, all valid for the one call. No
// export sets it or requests images; C++ code inside the library may.
typedef void(QBX_CALL* ChartImageCallback)(vkr_handle_t* handle, const qbx_chartimage_t* image, const uint8_t* bytes,
                                           uint32_t length, void* context);

// Where an object-data code goes: a manager's comm and its data type there
// (no comm for a code no manager serves).
struct ObjectDataTarget {
  CManagerCommFace* comm;
  uint32_t type;
};

class CVKRClientObserver : public CVKRClient {
 public:
  CVKRClientObserver(CKestroClientSDK* sdk, void* context);
  ~CVKRClientObserver() override;

  // Commit or roll back every comm, then drop the cached segment edit.
  bool CommitAll() override;
  void RollbackAll() override;
  // A synchronised clock and at least one time zone.
  bool IsTimeSynced() override;

  bool SubscribeObjectData(bool subscribe, uint32_t code, uint32_t request_id);
  bool IsObjectDataAllowed(uint32_t code, uint32_t operation);
  bool IsObjectDataAvailable(uint32_t code);

  // Event-data handles: the one serving exactly this time range, or a new one.
  CVKREventDataObserver* FindOrCreateEventData(int64_t begin, int64_t end, void* context);
  // False for a handle this client does not list (compared as an address
  // before anything is read through it). Freeing a handle from inside one of
  // its own notifications writes the programming-error line and aborts.
  bool DeallocEventData(const void* handle);

  // Chart-image requests to the graphics manager (no export calls them):
  // false, with the refusal line, above user level 90.
  bool RequestChartImage(uint32_t request_id, uint8_t type, uint16_t width, uint16_t height);
  bool RequestChartImageEx(uint32_t value1, uint32_t value2, uint32_t value3, int64_t time, uint16_t width,
                           uint16_t height);
  // The timing manager's part: its members and list callbacks.
  CVKRTimingPart& Timing() { return timing_part_; }

  // Callback fields (vkr_notify_*).
  vkr_notify_systemsetup_switched_t systemsetup_switched = nullptr;
  vkr_notify_systemsetup_t systemsetup = nullptr;
  vkr_notify_systemsetuppicture_t systemsetuppicture = nullptr;
  vkr_notify_decoder_t decoder = nullptr;
  vkr_notify_ioterminal_t ioterminal = nullptr;
  vkr_notify_loop_t loop = nullptr;
  vkr_notify_segment_t segment = nullptr;
  vkr_notify_segmentdiagsettings_t segmentdiagsettings = nullptr;
  vkr_notify_transponder_t transponder = nullptr;
  vkr_notify_transpondergroup_t transpondergroup = nullptr;
  vkr_notify_beacondownloadconfig_t beacondownloadconfig = nullptr;
  vkr_notify_tracksolution_t tracksolution = nullptr;
  vkr_notify_tracksolutiongroup_t tracksolutiongroup = nullptr;
  vkr_notify_sequence_t sequence = nullptr;
  vkr_notify_sequencesegment_t sequencesegment = nullptr;
  vkr_notify_sector_t sector = nullptr;
  ChartImageCallback chartimage = nullptr;

 private:
  ObjectDataTarget MapObjectData(uint32_t code) const;

  // The appliance manager's observer part.
  class ApplianceObserver : public CAMCommObserver {
   public:
    explicit ApplianceObserver(CVKRClientObserver* owner) : owner_(owner) {}
    ~ApplianceObserver() override = default;
    void OnConnected() override;
    void OnSystemSetupSubscribed(uint32_t system_setup_id) override;
    void OnSystemSetupInUse(uint32_t system_setup_id) override;
    void OnSystemSetups(uint32_t kind, uint32_t request_id, CObjectVector<CAMSystemSetup>& list) override;
    void OnSystemSetupPicture(uint32_t kind, CAMSystemSetupPicture* picture, uint32_t request_id) override;

   private:
    CVKRClientObserver* owner_;
  };
  // The decoder manager's observer part.
  class DecoderObserver : public CDMCommObserver {
   public:
    explicit DecoderObserver(CVKRClientObserver* owner) : owner_(owner) {}
    ~DecoderObserver() override = default;
    void OnConnected() override;
    void OnSystemSetupSubscribed(uint32_t system_setup_id) override;
    void OnDecoders(uint32_t kind, uint32_t request_id, CObjectVector<CDMDecoder>& list) override;
    void OnIOTerminals(uint32_t kind, uint32_t request_id, CObjectVector<CDMIOTerminal>& list) override;
    void OnLoops(uint32_t kind, uint32_t request_id, CObjectVector<CDMLoop>& list) override;
    void OnTransponders(uint32_t kind, uint32_t request_id, CObjectVector<CDMTransponder>& list) override;
    void OnTransponderGroups(uint32_t kind, uint32_t request_id, CObjectVector<CDMTransponderGroup>& list) override;

   private:
    CVKRClientObserver* owner_;
  };

  // The graphics manager's observer part: each image to the chart-image
  // callback.
  class GraphicsObserver : public CGMCommObserver {
   public:
    explicit GraphicsObserver(CVKRClientObserver* owner) : owner_(owner) {}
    ~GraphicsObserver() override = default;
    void OnChartImage(uint32_t request_id, CGMChartImage& image) override;

   private:
    CVKRClientObserver* owner_;
  };
  // The beacon manager's observer part.
  class BeaconObserver : public CBMCommObserver {
   public:
    explicit BeaconObserver(CVKRClientObserver* owner) : owner_(owner) {}
    ~BeaconObserver() override = default;
    void OnConnected() override;
    void OnBeaconDownloadConfigs(uint32_t kind, uint32_t request_id,
                                 CObjectVector<CBMBeaconDownloadConfig>& list) override;

   private:
    CVKRClientObserver* owner_;
  };

  // The track manager's observer part: the seven list callbacks, and the
  // bitmask and point operations with the two segment caches they keep: the
  // segment the last bitmask test found and the editable segment copy the
  // last bitmask edit found. Every segment notification drops both; a
  // commit or rollback drops the copy.
  class TrackObserver : public CTMCommObserver {
   public:
    explicit TrackObserver(CVKRClientObserver* owner) : owner_(owner) {}
    ~TrackObserver() override = default;

    // The copy behind the modify handle gets a new bitmask; false when no
    // copy is found (with the gate's or the container's line).
    bool BitmaskCreate(const void* modify, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
    bool BitmaskSetBit(const void* modify, uint16_t x, uint16_t y);
    // The bit of a cached segment; false with a line for an unknown id.
    bool BitmaskBitIsSet(uint32_t segment_id, uint16_t x, uint16_t y);
    // The sequence segment of the track solution at the point, while
    // streaming; none for a NULL record.
    CTMSequenceSegment* FindSequenceSegmentAtPoint(const qbx_tracksolution_t* track_solution, uint16_t x, uint16_t y);
    // Sets the status of that sequence segment in a new pending copy.
    bool SetSequenceSegmentStateAtPoint(const qbx_tracksolution_t* track_solution, uint16_t x, uint16_t y,
                                        uint8_t state);
    void ForgetSegmentEdit() { segment_edit_ = nullptr; }

    void OnConnected() override;
    void OnSectors(uint32_t kind, uint32_t request_id, CObjectVector<CTMSector>& list) override;
    void OnSegments(uint32_t kind, uint32_t request_id, CObjectVector<CTMSegment>& list) override;
    void OnSegmentDiagSettings(uint32_t kind, uint32_t request_id,
                               CObjectVector<CTMSegmentDiagSettings>& list) override;
    void OnSequences(uint32_t kind, uint32_t request_id, CObjectVector<CTMSequence>& list) override;
    void OnSequenceSegments(uint32_t kind, uint32_t request_id, CObjectVector<CTMSequenceSegment>& list) override;
    void OnTrackSolutions(uint32_t kind, uint32_t request_id, CObjectVector<CTMTrackSolution>& list) override;
    void OnTrackSolutionGroups(uint32_t kind, uint32_t request_id, CObjectVector<CTMTrackSolutionGroup>& list) override;

   private:
    CTMModifySegment* FindSegmentEdit(const void* modify);

    CVKRClientObserver* owner_;
    CTMSegment* segment_ = nullptr;
    CTMModifySegment* segment_edit_ = nullptr;
  };

 public:
  TrackObserver& GetTrackPart() { return track_observer_; }

 private:
  ApplianceObserver appliance_observer_{this};
  DecoderObserver decoder_observer_{this};
  TrackObserver track_observer_{this};
  BeaconObserver beacon_observer_{this};
  GraphicsObserver graphics_observer_{this};
  CVKRTimingPart timing_part_{this};
  // The handle's event-data handles in creation order; the client frees
  // those the application left before freeing the client.
  CObjectVector<CVKREventDataObserver> event_datas_;
};

// The list notification every list callback shares: an array of the public
// record pointers, alive for the one call; the callback is also called for an
// empty list. It runs as one of the handle's call-outs.
//
// The array is built once per list, into storage of the thread kept from
// list to list (one per record type), so that a list costs no allocation;
// a list notified from inside the callback (the application pumping there)
// builds its own, and the outer array stays as it was handed out.
constexpr size_t kKeptRecordArray = 4096;
template <typename Record>
struct CRecordArray {
  std::vector<const Record*> records;
  bool in_use = false;
};

template <typename Handle, typename Record, typename T>
void NotifyRecordList(CCallOuts& call_outs, void (*callback)(Handle*, uint32_t, const Record* const*, uint32_t, void*),
                      Handle* handle, uint32_t kind, CObjectVector<T>& list, void* context) {
  if (!callback) return;
  static thread_local CRecordArray<Record> kept;
  std::vector<const Record*> nested;
  const bool outermost = !kept.in_use;
  std::vector<const Record*>& records = outermost ? kept.records : nested;
  records.clear();
  records.reserve(list.GetCount());
  for (T* object : list) records.push_back(object->GetRecord());
  if (outermost) kept.in_use = true;
  call_outs.Run([&] { callback(handle, kind, records.data(), static_cast<uint32_t>(records.size()), context); });
  if (outermost) {
    kept.in_use = false;
    records.clear();
    // The storage of an exceptionally long list is not kept.
    if (records.capacity() > kKeptRecordArray) std::vector<const Record*>().swap(records);
  }
}
