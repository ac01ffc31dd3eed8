// Exported functions of the track manager's object kinds: argument checks
// and forwarding only, one line each over the shapes of export_shapes.h.
#include "sdk/exports/track_kinds.h"
#include "sdk/handles/export_shapes.h"

using namespace exports;

// SectorKind joins the row CTMSectorKind to TrackAccess, which finds the client object with
// ClientOf and its CTMComm with GetTrackComm. The one-line exports below differ in the kind and
// the shape they name, so a change of the lookup belongs in TrackAccess or the shared shapes,
// where it reaches them together. A const result is a record to read; edits start from insert or
// update.
QBX_API const qbx_sector_t* QBX_CALL vkr_sector_get_head(vkr_handle_t* handle) { return GetHead<SectorKind>(handle); }
// With just the handle as argument, the place in the walk has to be remembered behind it between
// calls. Start with get_head, and do not nest a second walk over the sectors of the same client
// inside the first.
QBX_API const qbx_sector_t* QBX_CALL vkr_sector_get_next(vkr_handle_t* handle) { return GetNext<SectorKind>(handle); }
// The kind decides among which objects the id is looked up, so the same number given to
// vkr_segment_find asks for an unrelated object.
QBX_API const qbx_sector_t* QBX_CALL vkr_sector_find(vkr_handle_t* handle, uint32_t id) {
  return Find<SectorKind>(handle, id);
}
// This name has no "get_", unlike vkr_segment_get_count. Applications link against the exported
// names, so the spelling is part of the interface and cannot be evened out freely.
QBX_API uint32_t QBX_CALL vkr_sector_count(vkr_handle_t* handle) { return GetCount<SectorKind>(handle); }
// A sector is inserted for a track solution, so the shape gets that record as an extra argument
// ahead of the id. The result is not const: it is the pointer that the functions with a modify
// parameter take.
QBX_API qbx_sector_t* QBX_CALL vkr_sector_insert(vkr_handle_t* handle, const qbx_tracksolution_t* tracksolution,
                                                 uint32_t id) {
  return Insert<SectorKind>(handle, tracksolution, id);
}
// Opens an existing sector for editing by its id. Changes are then made through the returned
// pointer, while reads by id go on naming the sector itself.
QBX_API qbx_sector_t* QBX_CALL vkr_sector_update(vkr_handle_t* handle, uint32_t id) {
  return Update<SectorKind>(handle, id);
}
// Works from the id, so the caller needs no edit pointer from update first.
QBX_API bool QBX_CALL vkr_sector_delete(vkr_handle_t* handle, uint32_t id) { return Delete<SectorKind>(handle, id); }
// modify must come from insert or update. The records of get_head, get_next and find are const, so
// the compiler refuses them here unless the caller casts.
QBX_API bool QBX_CALL vkr_sector_add_userdata(vkr_handle_t* handle, qbx_sector_t* modify, const char* key,
                                              const char* value) {
  return AddUserData<SectorKind>(handle, modify, key, value);
}
QBX_API bool QBX_CALL vkr_sector_remove_userdata(vkr_handle_t* handle, qbx_sector_t* modify, const char* key) {
  return RemoveUserData<SectorKind>(handle, modify, key);
}
// Reads by id rather than through an edit pointer. The caller owns the buffer and gives its
// capacity in size; the bool is the one direct result, so a needed length is not returned.
QBX_API bool QBX_CALL vkr_sector_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key, char* buffer,
                                              uint32_t size) {
  return GetUserData<SectorKind>(handle, id, key, buffer, size);
}
// Like get_userdata, this reads the sector named by the id into the caller's buffer and takes no
// edit pointer.
QBX_API bool QBX_CALL vkr_sector_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size) {
  return ToJson<SectorKind>(handle, id, buffer, size);
}
// The length travels with the text and nothing here measures the string, so the caller has to pass
// the count that belongs to it. The target is an edit pointer, as with the user data setters.
QBX_API bool QBX_CALL vkr_sector_from_json(vkr_handle_t* handle, qbx_sector_t* modify, const char* text,
                                           uint32_t length) {
  return FromJson<SectorKind>(handle, modify, text, length);
}

QBX_API const qbx_segment_t* QBX_CALL vkr_segment_get_head(vkr_handle_t* handle) {
  return GetHead<SegmentKind>(handle);
}
// Continues the walk over segments, whose kind is separate from that of sectors; the record type
// follows the kind.
QBX_API const qbx_segment_t* QBX_CALL vkr_segment_get_next(vkr_handle_t* handle) {
  return GetNext<SegmentKind>(handle);
}
QBX_API const qbx_segment_t* QBX_CALL vkr_segment_find(vkr_handle_t* handle, uint32_t id) {
  return Find<SegmentKind>(handle, id);
}
QBX_API uint32_t QBX_CALL vkr_segment_get_count(vkr_handle_t* handle) { return GetCount<SegmentKind>(handle); }
// Unlike a sector, a segment is inserted without a track solution, so the shape is called with the
// id alone. A kind's row and its export have to agree on this argument list.
QBX_API qbx_segment_t* QBX_CALL vkr_segment_insert(vkr_handle_t* handle, uint32_t id) {
  return Insert<SegmentKind>(handle, id);
}
// The returned pointer also serves the bitmask functions at the end: vkr_segment_bitmask_create
// and vkr_segment_bitmask_set_bit look up the edit copy by it.
QBX_API qbx_segment_t* QBX_CALL vkr_segment_update(vkr_handle_t* handle, uint32_t id) {
  return Update<SegmentKind>(handle, id);
}
// A deletion reported back through OnSegments also clears the cached segment pointers that the
// bitmask functions use.
QBX_API bool QBX_CALL vkr_segment_delete(vkr_handle_t* handle, uint32_t id) { return Delete<SegmentKind>(handle, id); }
// The modify pointer is typed per kind, so an edit of a sector cannot be passed here by mistake
// without a cast.
QBX_API bool QBX_CALL vkr_segment_add_userdata(vkr_handle_t* handle, qbx_segment_t* modify, const char* key,
                                               const char* value) {
  return AddUserData<SegmentKind>(handle, modify, key, value);
}
QBX_API bool QBX_CALL vkr_segment_remove_userdata(vkr_handle_t* handle, qbx_segment_t* modify, const char* key) {
  return RemoveUserData<SegmentKind>(handle, modify, key);
}
// The id picks the segment to read, so no prior update is needed to look at its user data.
QBX_API bool QBX_CALL vkr_segment_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key, char* buffer,
                                               uint32_t size) {
  return GetUserData<SegmentKind>(handle, id, key, buffer, size);
}
QBX_API bool QBX_CALL vkr_segment_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size) {
  return ToJson<SegmentKind>(handle, id, buffer, size);
}
// Takes the segment's edit pointer, while vkr_segment_to_json takes an id: writing goes to the
// edit, reading starts from the id.
QBX_API bool QBX_CALL vkr_segment_from_json(vkr_handle_t* handle, qbx_segment_t* modify, const char* text,
                                            uint32_t length) {
  return FromJson<SegmentKind>(handle, modify, text, length);
}

// Diag settings are a kind of their own, with their own row and record type, and are walked apart
// from the segments.
QBX_API const qbx_segmentdiagsettings_t* QBX_CALL vkr_segmentdiagsettings_get_head(vkr_handle_t* handle) {
  return GetHead<SegmentDiagSettingsKind>(handle);
}
QBX_API const qbx_segmentdiagsettings_t* QBX_CALL vkr_segmentdiagsettings_get_next(vkr_handle_t* handle) {
  return GetNext<SegmentDiagSettingsKind>(handle);
}
// The id is looked up among the diag settings, not the segments; a segment record is fetched with
// vkr_segment_find.
QBX_API const qbx_segmentdiagsettings_t* QBX_CALL vkr_segmentdiagsettings_find(vkr_handle_t* handle, uint32_t id) {
  return Find<SegmentDiagSettingsKind>(handle, id);
}
QBX_API uint32_t QBX_CALL vkr_segmentdiagsettings_get_count(vkr_handle_t* handle) {
  return GetCount<SegmentDiagSettingsKind>(handle);
}
// Takes the id alone, as for segments; no segment record or track solution is passed.
QBX_API qbx_segmentdiagsettings_t* QBX_CALL vkr_segmentdiagsettings_insert(vkr_handle_t* handle, uint32_t id) {
  return Insert<SegmentDiagSettingsKind>(handle, id);
}
// Gives the edit pointer for the diag settings only. To change the segment itself,
// vkr_segment_update has to be called separately.
QBX_API qbx_segmentdiagsettings_t* QBX_CALL vkr_segmentdiagsettings_update(vkr_handle_t* handle, uint32_t id) {
  return Update<SegmentDiagSettingsKind>(handle, id);
}
QBX_API bool QBX_CALL vkr_segmentdiagsettings_delete(vkr_handle_t* handle, uint32_t id) {
  return Delete<SegmentDiagSettingsKind>(handle, id);
}
QBX_API bool QBX_CALL vkr_segmentdiagsettings_add_userdata(vkr_handle_t* handle, qbx_segmentdiagsettings_t* modify,
                                                           const char* key, const char* value) {
  return AddUserData<SegmentDiagSettingsKind>(handle, modify, key, value);
}
QBX_API bool QBX_CALL vkr_segmentdiagsettings_remove_userdata(vkr_handle_t* handle, qbx_segmentdiagsettings_t* modify,
                                                              const char* key) {
  return RemoveUserData<SegmentDiagSettingsKind>(handle, modify, key);
}
// The parameters keep the order of the other kinds: id, key, buffer, capacity. Swapping id and
// size would still compile, since both are uint32_t.
QBX_API bool QBX_CALL vkr_segmentdiagsettings_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key,
                                                           char* buffer, uint32_t size) {
  return GetUserData<SegmentDiagSettingsKind>(handle, id, key, buffer, size);
}
QBX_API bool QBX_CALL vkr_segmentdiagsettings_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size) {
  return ToJson<SegmentDiagSettingsKind>(handle, id, buffer, size);
}
// The text and its length are handed on together, and the edit pointer says which settings they
// are applied to.
QBX_API bool QBX_CALL vkr_segmentdiagsettings_from_json(vkr_handle_t* handle, qbx_segmentdiagsettings_t* modify,
                                                        const char* text, uint32_t length) {
  return FromJson<SegmentDiagSettingsKind>(handle, modify, text, length);
}

QBX_API const qbx_sequence_t* QBX_CALL vkr_sequence_get_head(vkr_handle_t* handle) {
  return GetHead<SequenceKind>(handle);
}
// Steps the walk over sequences; the segments of a sequence are a separate kind with their own
// walk below.
QBX_API const qbx_sequence_t* QBX_CALL vkr_sequence_get_next(vkr_handle_t* handle) {
  return GetNext<SequenceKind>(handle);
}
QBX_API const qbx_sequence_t* QBX_CALL vkr_sequence_find(vkr_handle_t* handle, uint32_t id) {
  return Find<SequenceKind>(handle, id);
}
QBX_API uint32_t QBX_CALL vkr_sequence_count(vkr_handle_t* handle) { return GetCount<SequenceKind>(handle); }
// A sequence is inserted for a track solution, as a sector is. The pointer is const here because
// the solution is an input and not what is being edited.
QBX_API qbx_sequence_t* QBX_CALL vkr_sequence_insert(vkr_handle_t* handle, const qbx_tracksolution_t* tracksolution,
                                                     uint32_t id) {
  return Insert<SequenceKind>(handle, tracksolution, id);
}
// An edit of the sequence covers that object's own record; a sequence segment is opened through
// vkr_sequencesegment_update.
QBX_API qbx_sequence_t* QBX_CALL vkr_sequence_update(vkr_handle_t* handle, uint32_t id) {
  return Update<SequenceKind>(handle, id);
}
QBX_API bool QBX_CALL vkr_sequence_delete(vkr_handle_t* handle, uint32_t id) {
  return Delete<SequenceKind>(handle, id);
}
QBX_API bool QBX_CALL vkr_sequence_add_userdata(vkr_handle_t* handle, qbx_sequence_t* modify, const char* key,
                                                const char* value) {
  return AddUserData<SequenceKind>(handle, modify, key, value);
}
// Needs an edit pointer although it only takes a key, because removing user data is a change like
// adding it.
QBX_API bool QBX_CALL vkr_sequence_remove_userdata(vkr_handle_t* handle, qbx_sequence_t* modify, const char* key) {
  return RemoveUserData<SequenceKind>(handle, modify, key);
}
QBX_API bool QBX_CALL vkr_sequence_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key, char* buffer,
                                                uint32_t size) {
  return GetUserData<SequenceKind>(handle, id, key, buffer, size);
}
QBX_API bool QBX_CALL vkr_sequence_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size) {
  return ToJson<SequenceKind>(handle, id, buffer, size);
}
// Applies to a sequence already opened by insert or update; the call has no id from which to open
// one itself.
QBX_API bool QBX_CALL vkr_sequence_from_json(vkr_handle_t* handle, qbx_sequence_t* modify, const char* text,
                                             uint32_t length) {
  return FromJson<SequenceKind>(handle, modify, text, length);
}

// Apart from this walk and the lookup by id, sequence segments can be reached by a point, through
// vkr_sequencesegment_get_at_point.
QBX_API const qbx_sequencesegment_t* QBX_CALL vkr_sequencesegment_get_head(vkr_handle_t* handle) {
  return GetHead<SequenceSegmentKind>(handle);
}
QBX_API const qbx_sequencesegment_t* QBX_CALL vkr_sequencesegment_get_next(vkr_handle_t* handle) {
  return GetNext<SequenceSegmentKind>(handle);
}
QBX_API const qbx_sequencesegment_t* QBX_CALL vkr_sequencesegment_find(vkr_handle_t* handle, uint32_t id) {
  return Find<SequenceSegmentKind>(handle, id);
}
QBX_API uint32_t QBX_CALL vkr_sequencesegment_count(vkr_handle_t* handle) {
  return GetCount<SequenceSegmentKind>(handle);
}
// The third kind that needs a track solution at insertion, after sectors and sequences; the
// sequence itself is not an argument.
QBX_API qbx_sequencesegment_t* QBX_CALL vkr_sequencesegment_insert(vkr_handle_t* handle,
                                                                   const qbx_tracksolution_t* tracksolution,
                                                                   uint32_t id) {
  return Insert<SequenceSegmentKind>(handle, tracksolution, id);
}
// vkr_sequencesegment_set_state_at_point takes this same step on its own once it has found the
// segment, so its callers need no update call first.
QBX_API qbx_sequencesegment_t* QBX_CALL vkr_sequencesegment_update(vkr_handle_t* handle, uint32_t id) {
  return Update<SequenceSegmentKind>(handle, id);
}
QBX_API bool QBX_CALL vkr_sequencesegment_delete(vkr_handle_t* handle, uint32_t id) {
  return Delete<SequenceSegmentKind>(handle, id);
}
QBX_API bool QBX_CALL vkr_sequencesegment_add_userdata(vkr_handle_t* handle, qbx_sequencesegment_t* modify,
                                                       const char* key, const char* value) {
  return AddUserData<SequenceSegmentKind>(handle, modify, key, value);
}
QBX_API bool QBX_CALL vkr_sequencesegment_remove_userdata(vkr_handle_t* handle, qbx_sequencesegment_t* modify,
                                                          const char* key) {
  return RemoveUserData<SequenceSegmentKind>(handle, modify, key);
}
QBX_API bool QBX_CALL vkr_sequencesegment_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key, char* buffer,
                                                       uint32_t size) {
  return GetUserData<SequenceSegmentKind>(handle, id, key, buffer, size);
}
QBX_API bool QBX_CALL vkr_sequencesegment_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size) {
  return ToJson<SequenceSegmentKind>(handle, id, buffer, size);
}
// Any field the text is to change goes through the edit pointer; the const record from a find is
// left for reading.
QBX_API bool QBX_CALL vkr_sequencesegment_from_json(vkr_handle_t* handle, qbx_sequencesegment_t* modify,
                                                    const char* text, uint32_t length) {
  return FromJson<SequenceSegmentKind>(handle, modify, text, length);
}

// The records returned here are what the inserts of sectors, sequences and sequence segments, and
// both functions that work on a point, take as their tracksolution argument.
QBX_API const qbx_tracksolution_t* QBX_CALL vkr_tracksolution_get_head(vkr_handle_t* handle) {
  return GetHead<TrackSolutionKind>(handle);
}
QBX_API const qbx_tracksolution_t* QBX_CALL vkr_tracksolution_get_next(vkr_handle_t* handle) {
  return GetNext<TrackSolutionKind>(handle);
}
QBX_API const qbx_tracksolution_t* QBX_CALL vkr_tracksolution_find(vkr_handle_t* handle, uint32_t id) {
  return Find<TrackSolutionKind>(handle, id);
}
QBX_API uint32_t QBX_CALL vkr_tracksolution_count(vkr_handle_t* handle) { return GetCount<TrackSolutionKind>(handle); }
// The solution is the object being made, so the id stands alone, without the parent record that
// its dependent kinds take.
QBX_API qbx_tracksolution_t* QBX_CALL vkr_tracksolution_insert(vkr_handle_t* handle, uint32_t id) {
  return Insert<TrackSolutionKind>(handle, id);
}
// The writable pointer converts to the const parameter of the functions that take a solution, but
// those only use it as an input.
QBX_API qbx_tracksolution_t* QBX_CALL vkr_tracksolution_update(vkr_handle_t* handle, uint32_t id) {
  return Update<TrackSolutionKind>(handle, id);
}
QBX_API bool QBX_CALL vkr_tracksolution_delete(vkr_handle_t* handle, uint32_t id) {
  return Delete<TrackSolutionKind>(handle, id);
}
QBX_API bool QBX_CALL vkr_tracksolution_add_userdata(vkr_handle_t* handle, qbx_tracksolution_t* modify, const char* key,
                                                     const char* value) {
  return AddUserData<TrackSolutionKind>(handle, modify, key, value);
}
QBX_API bool QBX_CALL vkr_tracksolution_remove_userdata(vkr_handle_t* handle, qbx_tracksolution_t* modify,
                                                        const char* key) {
  return RemoveUserData<TrackSolutionKind>(handle, modify, key);
}
QBX_API bool QBX_CALL vkr_tracksolution_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key, char* buffer,
                                                     uint32_t size) {
  return GetUserData<TrackSolutionKind>(handle, id, key, buffer, size);
}
QBX_API bool QBX_CALL vkr_tracksolution_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size) {
  return ToJson<TrackSolutionKind>(handle, id, buffer, size);
}
QBX_API bool QBX_CALL vkr_tracksolution_from_json(vkr_handle_t* handle, qbx_tracksolution_t* modify, const char* text,
                                                  uint32_t length) {
  return FromJson<TrackSolutionKind>(handle, modify, text, length);
}

// Groups have their own kind, so their ids and their walk are separate from those of the track
// solutions.
QBX_API const qbx_tracksolutiongroup_t* QBX_CALL vkr_tracksolutiongroup_get_head(vkr_handle_t* handle) {
  return GetHead<TrackSolutionGroupKind>(handle);
}
QBX_API const qbx_tracksolutiongroup_t* QBX_CALL vkr_tracksolutiongroup_get_next(vkr_handle_t* handle) {
  return GetNext<TrackSolutionGroupKind>(handle);
}
QBX_API const qbx_tracksolutiongroup_t* QBX_CALL vkr_tracksolutiongroup_find(vkr_handle_t* handle, uint32_t id) {
  return Find<TrackSolutionGroupKind>(handle, id);
}
QBX_API uint32_t QBX_CALL vkr_tracksolutiongroup_count(vkr_handle_t* handle) {
  return GetCount<TrackSolutionGroupKind>(handle);
}
// No track solution is passed in, so this call by itself puts none in the group.
QBX_API qbx_tracksolutiongroup_t* QBX_CALL vkr_tracksolutiongroup_insert(vkr_handle_t* handle, uint32_t id) {
  return Insert<TrackSolutionGroupKind>(handle, id);
}
QBX_API qbx_tracksolutiongroup_t* QBX_CALL vkr_tracksolutiongroup_update(vkr_handle_t* handle, uint32_t id) {
  return Update<TrackSolutionGroupKind>(handle, id);
}
QBX_API bool QBX_CALL vkr_tracksolutiongroup_delete(vkr_handle_t* handle, uint32_t id) {
  return Delete<TrackSolutionGroupKind>(handle, id);
}
QBX_API bool QBX_CALL vkr_tracksolutiongroup_add_userdata(vkr_handle_t* handle, qbx_tracksolutiongroup_t* modify,
                                                          const char* key, const char* value) {
  return AddUserData<TrackSolutionGroupKind>(handle, modify, key, value);
}
QBX_API bool QBX_CALL vkr_tracksolutiongroup_remove_userdata(vkr_handle_t* handle, qbx_tracksolutiongroup_t* modify,
                                                             const char* key) {
  return RemoveUserData<TrackSolutionGroupKind>(handle, modify, key);
}
QBX_API bool QBX_CALL vkr_tracksolutiongroup_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key,
                                                          char* buffer, uint32_t size) {
  return GetUserData<TrackSolutionGroupKind>(handle, id, key, buffer, size);
}
QBX_API bool QBX_CALL vkr_tracksolutiongroup_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size) {
  return ToJson<TrackSolutionGroupKind>(handle, id, buffer, size);
}
// The last of the one-line forwards; the functions after it make their own checks, as they call
// the track part of the client directly.
QBX_API bool QBX_CALL vkr_tracksolutiongroup_from_json(vkr_handle_t* handle, qbx_tracksolutiongroup_t* modify,
                                                       const char* text, uint32_t length) {
  return FromJson<TrackSolutionGroupKind>(handle, modify, text, length);
}

// The track part finds the edit copy behind modify and lays the bitmask on that copy. Its bool
// result is dropped because the export returns void. The lookup also primes the cache that the
// following set_bit calls use.
QBX_API void QBX_CALL vkr_segment_bitmask_create(vkr_handle_t* handle, qbx_segment_t* modify, uint16_t x, uint16_t y,
                                                 uint16_t width, uint16_t height) {
  CVKRClientObserver* client = ClientOf(handle);
  if (client && modify) client->GetTrackPart().BitmaskCreate(modify, x, y, width, height);
}
// False covers a rejected handle, a null modify and a pointer that belongs to no edit copy,
// besides a false from the copy itself.
QBX_API bool QBX_CALL vkr_segment_bitmask_set_bit(vkr_handle_t* handle, qbx_segment_t* modify, uint16_t x, uint16_t y) {
  CVKRClientObserver* client = ClientOf(handle);
  return client && modify && client->GetTrackPart().BitmaskSetBit(modify, x, y);
}
// Takes an id because it reads the segment found in the track comm, whereas create and set_bit
// work on an edit copy. An unknown id gives false and a line in the log.
QBX_API bool QBX_CALL vkr_segment_bitmask_bit_is_set(vkr_handle_t* handle, uint32_t id, uint16_t x, uint16_t y) {
  CVKRClientObserver* client = ClientOf(handle);
  return client && client->GetTrackPart().BitmaskBitIsSet(id, x, y);
}
QBX_API const qbx_sequencesegment_t* QBX_CALL vkr_sequencesegment_get_at_point(vkr_handle_t* handle,
                                                                               const qbx_tracksolution_t* tracksolution,
                                                                               uint16_t x, uint16_t y) {
  CVKRClientObserver* client = ClientOf(handle);
  // The lookup gives null without a track solution, before the client is streaming, or when the
  // point hits nothing, and that null passes through RecordOf too, so RecordOf must keep accepting
  // it.
  return client ? RecordOf(client->GetTrackPart().FindSequenceSegmentAtPoint(tracksolution, x, y)) : nullptr;
}
// Finds the segment as vkr_sequencesegment_get_at_point does, then sets the state on an edit copy
// of it. No commit is made here; that remains a separate step for the caller.
QBX_API bool QBX_CALL vkr_sequencesegment_set_state_at_point(vkr_handle_t* handle,
                                                             const qbx_tracksolution_t* tracksolution, uint16_t x,
                                                             uint16_t y, uint8_t state) {
  CVKRClientObserver* client = ClientOf(handle);
  return client && client->GetTrackPart().SetSequenceSegmentStateAtPoint(tracksolution, x, y, state);
}
