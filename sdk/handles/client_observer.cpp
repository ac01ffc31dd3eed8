/*
 * Implements the client handle object that stands between the application and the comms of the
 * appliance, beacon, decoder, graphics, timing and track managers. Requests go down: an
 * object-data code is mapped to a comm and a data type through a table built at compile time, and
 * chart and bitmap calls go to their comm. Events come up: observers attached in the constructor
 * receive them and run the application's callbacks through the handle's call-outs. The appliance
 * manager leads, and its system setup is passed on to other managers. The client also owns its
 * event-data handles and drops cached segment pointers whenever edits end or segments change.
 */
#include "sdk/handles/client_observer.h"

#include <array>
#include <cstdlib>
#include <initializer_list>

#include "foundation/trace.h"
#include "managers/appliance/appliance_comm.h"
#include "managers/appliance/appliance_protocol.h"
#include "managers/beacon/beacon_comm.h"
#include "managers/beacon/beacon_protocol.h"
#include "managers/decoder/decoder_comm.h"
#include "managers/decoder/decoder_protocol.h"
#include "managers/graphics/graphics_comm.h"
#include "managers/timing/timing_comm.h"
#include "managers/track/track_comm.h"
#include "managers/track/track_protocol.h"
#include "sdk/handles/event_data_observer.h"
#include "sdk/handles/live_handles.h"

namespace {

// Object-data codes: the manager that serves each, and its data type there,
// taken from the kinds' rows (their kObjectData), each code once.
struct ObjectData {
  // FindComm takes this value to reach the manager's comm. In an entry that no row fills, both
  // this and the type stay 0, and so does the row count, which is what tells a gap from a real
  // entry.
  uint16_t service = 0;
  uint32_t type = 0;
  uint32_t rows = 0;  // rows naming the code
};
// One past the highest code a row names: the table's size follows the rows,
// so a new kind's code is never left out of it.
template <typename... Ks>
constexpr uint32_t CodesOf(CKindList<Ks...>) {
  // The fold visits the rows in order and keeps one more than the highest code so far. For codes
  // 0, 3, none, 1 the count goes 1, 4, 4, 4, so a table of 4 has room for index 3. The trailing 0
  // in each branch only gives both sides of the conditional the same type. An empty list leaves 0.
  uint32_t count = 0;
  ((Ks::kObjectData != kNoObjectData && Ks::kObjectData >= count ? (count = Ks::kObjectData + 1, 0) : 0), ...);
  return count;
}
// {3, 7, 5} goes 3, 7, 7; an empty list gives 0. It is constexpr because its result is an array
// size.
constexpr uint32_t MaxOf(std::initializer_list<uint32_t> counts) {
  uint32_t most = 0;
  for (uint32_t count : counts) most = count > most ? count : most;
  return most;
}
// The managers share one range of codes, so the largest count among them sizes the table. A
// manager added here must be added to MakeObjectDataTable as well, and the other way round.
constexpr uint32_t kObjectDataCodes =
    MaxOf({CodesOf(CAMComm::Requests{}), CodesOf(CBMComm::Requests{}), CodesOf(CDMComm::Requests{}),
           CodesOf(CTIComm::Requests{}), CodesOf(CTMComm::Requests{})});
using ObjectDataTable = std::array<ObjectData, kObjectDataCodes>;

// The list argument is there only to deduce the rows. Should two rows name one code, the later
// overwrites service and type, but the row count reaches 2, which EveryCodeOnce detects.
template <uint16_t Service, typename... Ks>
constexpr void AddObjectData(ObjectDataTable& table, CKindList<Ks...>) {
  ((Ks::kObjectData != kNoObjectData ? (table[Ks::kObjectData].service = Service,
                                        table[Ks::kObjectData].type = Ks::kDataType, ++table[Ks::kObjectData].rows, 0)
                                     : 0),
   ...);
}

// Each service id has to stand beside the request list of its own comm: a mismatch would still
// compile and send the codes to the wrong manager.
constexpr ObjectDataTable MakeObjectDataTable() {
  ObjectDataTable table{};
  AddObjectData<kApplianceManager>(table, CAMComm::Requests{});
  AddObjectData<kBeaconManager>(table, CBMComm::Requests{});
  AddObjectData<kDecoderManager>(table, CDMComm::Requests{});
  AddObjectData<kTimingManager>(table, CTIComm::Requests{});
  AddObjectData<kTrackManager>(table, CTMComm::Requests{});
  return table;
}
// Being constexpr, the table is filled by the compiler, so a code beyond its end fails the build
// instead of writing past the array.
constexpr ObjectDataTable kObjectData = MakeObjectDataTable();

// One test catches both mistakes. With codes 0, 1 and 3 the table has 4 entries and entry 2 has 0
// rows; with a code used twice, an entry has 2.
constexpr bool EveryCodeOnce() {
  for (const ObjectData& row : kObjectData)
    if (row.rows != 1) return false;
  return true;
}
static_assert(EveryCodeOnce(), "every object-data code is one kind's, exactly once");

}  // namespace

// The bound is tested before indexing, since the code comes from the caller: with 4 codes, 3 is
// the last accepted. FindComm's result is passed on as it is, and the callers below test it for
// null before use.
ObjectDataTarget CVKRClientObserver::MapObjectData(uint32_t code) const {
  if (code >= kObjectDataCodes) return {nullptr, 0};
  return {FindComm(kObjectData[code].service), kObjectData[code].type};
}

// The comms have to exist before this body runs, as each observer is attached to one.
CVKRClientObserver::CVKRClientObserver(CKestroClientSDK* sdk, void* context) : CVKRClient(sdk, context) {
  appliance_observer_.Attach(am_comm_);
  decoder_observer_.Attach(dm_comm_);
  track_observer_.Attach(tm_comm_);
  beacon_observer_.Attach(bm_comm_);
  graphics_observer_.Attach(gm_comm_);
  timing_part_.Attach(ti_comm_);
  // Comes last, so that the exports accept the handle only once the observers are attached.
  RegisterLiveHandle(Handle(), CHandleKind::kClient);
}

CVKRClientObserver::~CVKRClientObserver() {
  // Comes first, so that an export given this handle during the teardown gets null instead of a
  // half-destroyed client.
  UnregisterLiveHandle(Handle());
  // Event-data handles the application did not free go with their client.
  for (CVKREventDataObserver* e : event_datas_) delete e;
  // The objects are deleted already; this drops the pointers left in the list. They go before the
  // observers are detached because they were built on this client and its comms, which still exist
  // at this point.
  event_datas_.RemoveAll();
  appliance_observer_.Detach(am_comm_);
  decoder_observer_.Detach(dm_comm_);
  track_observer_.Detach(tm_comm_);
  beacon_observer_.Detach(bm_comm_);
  graphics_observer_.Detach(gm_comm_);
  timing_part_.Detach(ti_comm_);
}

// The cached edit is dropped after the commit, as the copy it points to may not outlive it; a
// later bitmask call then looks its copy up again. The result is true in every case.
bool CVKRClientObserver::CommitAll() {
  CVKRClient::CommitAll();
  track_observer_.ForgetSegmentEdit();
  return true;
}

// A rollback ends the edits as a commit does, so the cached segment copy must be forgotten here
// too.
void CVKRClientObserver::RollbackAll() {
  CVKRClient::RollbackAll();
  track_observer_.ForgetSegmentEdit();
}

// Adds a condition to the base test: until the appliance comm has its time zones the answer is
// false, even if the clocks already agree.
bool CVKRClientObserver::IsTimeSynced() { return am_comm_->HasTimezones() && CVKRClient::IsTimeSynced(); }

bool CVKRClientObserver::SubscribeObjectData(bool subscribe, uint32_t code, uint32_t request_id) {
  ObjectDataTarget target = MapObjectData(code);
  // An unknown code has a null comm and gives false without any request being made.
  return target.comm && target.comm->RequestData(subscribe, target.type, request_id);
}

bool CVKRClientObserver::IsObjectDataAllowed(uint32_t code, uint32_t operation) {
  // Without a login record there are no rights to check, so the answer is false whatever the code.
  // IsObjectDataAvailable has no such test.
  if (!GetLoginRecord()) return false;
  ObjectDataTarget target = MapObjectData(code);
  return target.comm && target.comm->IsAllowed(target.type, operation);
}

bool CVKRClientObserver::IsObjectDataAvailable(uint32_t code) {
  ObjectDataTarget target = MapObjectData(code);
  return target.comm && target.comm->IsDataAvailable(target.type);
}

// One handle serves each exact pair of times: asking for 100 to 200 twice returns the same object,
// while 100 to 201 makes a new one. When one is found, the context passed in is not used and the
// first stays. The client owns the handle, and a single DeallocEventData frees it however often it
// was returned.
CVKREventDataObserver* CVKRClientObserver::FindOrCreateEventData(int64_t begin, int64_t end, void* context) {
  for (CVKREventDataObserver* e = event_datas_.GetHead(); e; e = event_datas_.GetNext())
    if (e->GetBeginTime() == begin && e->GetEndTime() == end) return e;
  CVKREventDataObserver* e = new CVKREventDataObserver(this, begin, end, am_comm_, bm_comm_, dm_comm_, context);
  event_datas_.Add(e);
  return e;
}

// The handle is only compared by address and not read through, so a stale or foreign pointer gives
// false instead of a bad access.
bool CVKRClientObserver::DeallocEventData(const void* handle) {
  if (!handle) return false;
  CVKREventDataObserver* found = nullptr;
  for (CVKREventDataObserver* e : event_datas_)
    if (static_cast<const void*>(e) == handle) found = e;
  if (!found) return false;
  // Inside one of the handle's own notifications, on whatever path it came.
  if (found->IsBusy()) {
    LogSdk(
        "[SDK] Attempt to deallocate VKR event data handle while handling notifications in message queue. This is a "
        "client programming error. Aborting..\n");
    // Going on would delete the object while its callback is still on the stack; on return, the
    // scope in CCallOuts::Run would then write to the freed depth count.
    abort();
  }
  // Removed before the delete, so that the list holds no pointer to a dying object and the
  // client's destructor does not delete it again.
  event_datas_.Remove(found);
  delete found;
  return true;
}

// ---- appliance manager ------------------------------------------------------

void CVKRClientObserver::ApplianceObserver::OnConnected() {
  // After a reconnect this asks again for the setup in use before. On a first connection with none
  // chosen there is nothing to ask for. The decoder, beacon and track observers do the same for
  // their own comms.
  if (owner_->GetCurrentSystemSetup() != kNoSystemSetup)
    owner_->am_comm_->SubscribeSystemSetup(owner_->GetCurrentSystemSetup());
}

void CVKRClientObserver::ApplianceObserver::OnSystemSetupSubscribed(uint32_t system_setup_id) {
  // The other managers follow the appliance manager's system setup.
  owner_->bm_comm_->SubscribeSystemSetup(system_setup_id);
  // A comm that connects only later takes the current setup in its own OnConnected, so the
  // managers may connect in any order. The graphics comm is not among those told.
  owner_->dm_comm_->SubscribeSystemSetup(system_setup_id);
  owner_->ti_comm_->SubscribeSystemSetup(system_setup_id);
  owner_->tm_comm_->SubscribeSystemSetup(system_setup_id);
}

// Without auto-follow the report is ignored and the client stays on the setup the application
// chose.
void CVKRClientObserver::ApplianceObserver::OnSystemSetupInUse(uint32_t system_setup_id) {
  if (owner_->IsAutoFollow()) owner_->SwitchSystemSetup(system_setup_id, false);
}

// The record-list handlers share this form and differ in the callback member they pass. The second
// parameter stays unnamed because it is not handed on to the application.
void CVKRClientObserver::ApplianceObserver::OnSystemSetups(uint32_t kind, uint32_t,
                                                           CObjectVector<CAMSystemSetup>& list) {
  NotifyRecordList(owner_->CallOuts(), owner_->systemsetup, owner_->Handle(), kind, list, owner_->GetContext());
}

void CVKRClientObserver::ApplianceObserver::OnSystemSetupPicture(uint32_t kind, CAMSystemSetupPicture* picture,
                                                                 uint32_t) {
  // Both tests come before Run, so no notification is entered when there is no callback or no
  // picture.
  if (!owner_->systemsetuppicture || !picture) return;
  const qbx_systemsetuppicture_t* record = picture->GetRecord();
  owner_->CallOuts().Run([&] { owner_->systemsetuppicture(owner_->Handle(), kind, record, owner_->GetContext()); });
}

// ---- decoder manager --------------------------------------------------------

void CVKRClientObserver::DecoderObserver::OnConnected() {
  if (owner_->GetCurrentSystemSetup() != kNoSystemSetup)
    owner_->dm_comm_->SubscribeSystemSetup(owner_->GetCurrentSystemSetup());
}

// The application hears of a switch when the decoder manager confirms its subscription, not when
// the appliance manager does. As OnConnected subscribes as well, the callback can also follow a
// reconnect to the same setup.
void CVKRClientObserver::DecoderObserver::OnSystemSetupSubscribed(uint32_t system_setup_id) {
  if (owner_->systemsetup_switched)
    owner_->CallOuts().Run(
        [&] { owner_->systemsetup_switched(owner_->Handle(), system_setup_id, owner_->GetContext()); });
}

// ---- graphics manager -------------------------------------------------------

bool CVKRClientObserver::RequestChartImage(uint32_t request_id, uint8_t type, uint16_t width, uint16_t height) {
  // The bool only reports on the request; the image itself comes in later through OnChartImage.
  return gm_comm_->RequestChartImage(request_id, type, width, height);
}

bool CVKRClientObserver::RequestChartImageEx(uint32_t value1, uint32_t value2, uint32_t value3, int64_t time,
                                             uint16_t width, uint16_t height) {
  return gm_comm_->RequestChartImageEx(value1, value2, value3, time, width, height);
}

void CVKRClientObserver::GraphicsObserver::OnChartImage(uint32_t, CGMChartImage& image) {
  // The request id is in the record; the header's is not passed on.
  if (!owner_->chartimage) return;
  // The record, the data pointer and the length are taken from the same image inside Run, so they
  // belong together. No copy is made here for the application.
  owner_->CallOuts().Run([&] {
    owner_->chartimage(owner_->Handle(), image.GetRecord(), image.GetImageData(), image.GetImageDataLength(),
                       owner_->GetContext());
  });
}

// ---- beacon manager ---------------------------------------------------------

void CVKRClientObserver::BeaconObserver::OnConnected() {
  if (owner_->GetCurrentSystemSetup() != kNoSystemSetup)
    owner_->bm_comm_->SubscribeSystemSetup(owner_->GetCurrentSystemSetup());
}

void CVKRClientObserver::BeaconObserver::OnBeaconDownloadConfigs(uint32_t kind, uint32_t,
                                                                 CObjectVector<CBMBeaconDownloadConfig>& list) {
  NotifyRecordList(owner_->CallOuts(), owner_->beacondownloadconfig, owner_->Handle(), kind, list,
                   owner_->GetContext());
}

void CVKRClientObserver::DecoderObserver::OnDecoders(uint32_t kind, uint32_t, CObjectVector<CDMDecoder>& list) {
  NotifyRecordList(owner_->CallOuts(), owner_->decoder, owner_->Handle(), kind, list, owner_->GetContext());
}

void CVKRClientObserver::DecoderObserver::OnIOTerminals(uint32_t kind, uint32_t, CObjectVector<CDMIOTerminal>& list) {
  NotifyRecordList(owner_->CallOuts(), owner_->ioterminal, owner_->Handle(), kind, list, owner_->GetContext());
}

void CVKRClientObserver::DecoderObserver::OnLoops(uint32_t kind, uint32_t, CObjectVector<CDMLoop>& list) {
  NotifyRecordList(owner_->CallOuts(), owner_->loop, owner_->Handle(), kind, list, owner_->GetContext());
}

void CVKRClientObserver::DecoderObserver::OnTransponders(uint32_t kind, uint32_t, CObjectVector<CDMTransponder>& list) {
  NotifyRecordList(owner_->CallOuts(), owner_->transponder, owner_->Handle(), kind, list, owner_->GetContext());
}

void CVKRClientObserver::DecoderObserver::OnTransponderGroups(uint32_t kind, uint32_t,
                                                              CObjectVector<CDMTransponderGroup>& list) {
  NotifyRecordList(owner_->CallOuts(), owner_->transpondergroup, owner_->Handle(), kind, list, owner_->GetContext());
}

// ---- track manager ----------------------------------------------------------

void CVKRClientObserver::TrackObserver::OnConnected() {
  if (owner_->GetCurrentSystemSetup() != kNoSystemSetup)
    owner_->tm_comm_->SubscribeSystemSetup(owner_->GetCurrentSystemSetup());
}

void CVKRClientObserver::TrackObserver::OnSectors(uint32_t kind, uint32_t, CObjectVector<CTMSector>& list) {
  NotifyRecordList(owner_->CallOuts(), owner_->sector, owner_->Handle(), kind, list, owner_->GetContext());
}

void CVKRClientObserver::TrackObserver::OnSegments(uint32_t kind, uint32_t, CObjectVector<CTMSegment>& list) {
  // Whatever changed, the caches may name a segment or copy that is gone.
  segment_ = nullptr;
  // Both caches are cleared before the notification, because the callback may itself call the
  // bitmask functions, which would otherwise use the old pointers.
  segment_edit_ = nullptr;
  NotifyRecordList(owner_->CallOuts(), owner_->segment, owner_->Handle(), kind, list, owner_->GetContext());
}

void CVKRClientObserver::TrackObserver::OnSegmentDiagSettings(uint32_t kind, uint32_t,
                                                              CObjectVector<CTMSegmentDiagSettings>& list) {
  NotifyRecordList(owner_->CallOuts(), owner_->segmentdiagsettings, owner_->Handle(), kind, list, owner_->GetContext());
}

void CVKRClientObserver::TrackObserver::OnSequences(uint32_t kind, uint32_t, CObjectVector<CTMSequence>& list) {
  NotifyRecordList(owner_->CallOuts(), owner_->sequence, owner_->Handle(), kind, list, owner_->GetContext());
}

// Nothing needs clearing here: sequence segments are looked up anew on each call and not cached.
void CVKRClientObserver::TrackObserver::OnSequenceSegments(uint32_t kind, uint32_t,
                                                           CObjectVector<CTMSequenceSegment>& list) {
  NotifyRecordList(owner_->CallOuts(), owner_->sequencesegment, owner_->Handle(), kind, list, owner_->GetContext());
}

void CVKRClientObserver::TrackObserver::OnTrackSolutions(uint32_t kind, uint32_t,
                                                         CObjectVector<CTMTrackSolution>& list) {
  NotifyRecordList(owner_->CallOuts(), owner_->tracksolution, owner_->Handle(), kind, list, owner_->GetContext());
}

void CVKRClientObserver::TrackObserver::OnTrackSolutionGroups(uint32_t kind, uint32_t,
                                                              CObjectVector<CTMTrackSolutionGroup>& list) {
  NotifyRecordList(owner_->CallOuts(), owner_->tracksolutiongroup, owner_->Handle(), kind, list, owner_->GetContext());
}

// Reading the cached copy's handle requires that copy to be alive, so any path that can free it
// must clear the cache first, as OnSegments, CommitAll and RollbackAll do. A failed lookup stores
// null, and the next call simply searches again.
CTMModifySegment* CVKRClientObserver::TrackObserver::FindSegmentEdit(const void* modify) {
  // The copy is matched by its handle: a new copy at a freed one's address
  // is found through the container again.
  if (segment_edit_ && segment_edit_->GetModifyHandle() == modify) return segment_edit_;
  segment_edit_ = owner_->tm_comm_->GetModify<CTMSegmentKind>(modify);
  return segment_edit_;
}

bool CVKRClientObserver::TrackObserver::BitmaskCreate(const void* modify, uint16_t x, uint16_t y, uint16_t width,
                                                      uint16_t height) {
  // Goes to the container without trying the cache, then refills it. One create followed by a
  // thousand BitmaskSetBit calls on the same copy thus costs a single lookup; a call for another
  // copy costs one more and replaces the cached one.
  segment_edit_ = owner_->tm_comm_->GetModify<CTMSegmentKind>(modify);
  if (!segment_edit_) return false;
  segment_edit_->BitmaskCreate(x, y, width, height);
  return true;
}

bool CVKRClientObserver::TrackObserver::BitmaskSetBit(const void* modify, uint16_t x, uint16_t y) {
  CTMModifySegment* copy = FindSegmentEdit(modify);
  return copy && copy->BitmaskSetBit(x, y);
}

bool CVKRClientObserver::TrackObserver::BitmaskBitIsSet(uint32_t segment_id, uint16_t x, uint16_t y) {
  // Keeps the last segment found, so testing many points of one segment searches once. Alternating
  // between two ids searches on each change.
  if (!segment_ || segment_->GetId() != segment_id) segment_ = owner_->tm_comm_->Find<CTMSegmentKind>(segment_id);
  if (!segment_) {
    LogSdk("[SDK] The segment ID '%u' is not found.\n", segment_id);
    return false;
  }
  return segment_->BitmaskBitIsSet(x, y);
}

CTMSequenceSegment* CVKRClientObserver::TrackObserver::FindSequenceSegmentAtPoint(
    const qbx_tracksolution_t* track_solution, uint16_t x, uint16_t y) {
  // Outside streaming the answer is null, the same as for a point without a segment, so callers
  // cannot tell the cases apart.
  if (!track_solution || !owner_->IsStreaming()) return nullptr;
  // Only the id is read from the caller's record; the other fields play no part in the search.
  return owner_->tm_comm_->FindSequenceSegmentAtPoint(track_solution->id, x, y);
}

bool CVKRClientObserver::TrackObserver::SetSequenceSegmentStateAtPoint(const qbx_tracksolution_t* track_solution,
                                                                       uint16_t x, uint16_t y, uint8_t state) {
  CTMSequenceSegment* found = FindSequenceSegmentAtPoint(track_solution, x, y);
  if (!found) return false;
  // The found object is used just for its id. The status is set on the edit copy that Update
  // opens, which leaves the found segment untouched here, and a refused edit returns false.
  CTMModifySequenceSegment* copy = owner_->tm_comm_->Update<CTMSequenceSegmentKind>(found->GetId());
  if (!copy) return false;
  copy->SetStatus(state);
  return true;
}
