// Exported functions of the decoder manager's setup kinds (walks, finds,
// counts, edits, user data, JSON), one line each over the shapes of
// export_shapes.h with the kinds' rows of decoder_kinds.h.
#include "sdk/exports/decoder_kinds.h"
#include "sdk/handles/decoder_commands.h"
#include "sdk/handles/export_shapes.h"

using namespace exports;

// Decoders come as const records and have no insert, update or delete here; they are acted on
// through the commands instead.
QBX_API const qbx_decoder_t* QBX_CALL vkr_decoder_get_head(vkr_handle_t* handle) {
  return GetHead<DecoderKind>(handle);
}

// Continues the walk begun by vkr_decoder_get_head. The caller passes no position, so two walks
// over the decoders of one handle cannot run interleaved.
QBX_API const qbx_decoder_t* QBX_CALL vkr_decoder_get_next(vkr_handle_t* handle) {
  return GetNext<DecoderKind>(handle);
}

// The key is an int64_t, while the other kinds in this file use uint32_t ids.
QBX_API const qbx_decoder_t* QBX_CALL vkr_decoder_find(vkr_handle_t* handle, int64_t decoder_id) {
  return Find<DecoderKind>(handle, decoder_id);
}

QBX_API uint32_t QBX_CALL vkr_decoder_get_count(vkr_handle_t* handle) { return GetCount<DecoderKind>(handle); }

// Its counterpart is vkr_decoder_connect_from_json. The decoder is named by id here, but the
// counterpart takes no id, only the text.
QBX_API bool QBX_CALL vkr_decoder_connect_to_json(vkr_handle_t* handle, int64_t decoder_id, char* buffer,
                                                  uint32_t size) {
  return ToJson<DecoderKind>(handle, decoder_id, buffer, size);
}

// There is no modify argument because decoders have no editable record. The text goes to
// ConnectFromJson as a command, not to the FromJson shape that the other kinds use to fill an
// edit.
QBX_API bool QBX_CALL vkr_decoder_connect_from_json(vkr_handle_t* handle, const char* text, uint32_t length) {
  CVKRClientObserver* client = ClientOf(handle);
  return client && decoder_commands::ConnectFromJson(*client, text, length);
}

QBX_API const qbx_ioterminal_t* QBX_CALL vkr_ioterminal_get_head(vkr_handle_t* handle) {
  return GetHead<IOTerminalKind>(handle);
}

QBX_API const qbx_ioterminal_t* QBX_CALL vkr_ioterminal_get_next(vkr_handle_t* handle) {
  return GetNext<IOTerminalKind>(handle);
}

// The record found is const and only for reading; to change the terminal, get an editable one with
// vkr_ioterminal_update.
QBX_API const qbx_ioterminal_t* QBX_CALL vkr_ioterminal_find(vkr_handle_t* handle, uint32_t id) {
  return Find<IOTerminalKind>(handle, id);
}

QBX_API uint32_t QBX_CALL vkr_ioterminal_get_count(vkr_handle_t* handle) { return GetCount<IOTerminalKind>(handle); }

// Returns the editable record of the new terminal. That pointer is what the user-data and JSON
// functions below expect as modify.
QBX_API qbx_ioterminal_t* QBX_CALL vkr_ioterminal_insert(vkr_handle_t* handle, uint32_t id) {
  return Insert<IOTerminalKind>(handle, id);
}

// Starts from an id and gives an editable record. Test it for NULL before writing to its fields.
QBX_API qbx_ioterminal_t* QBX_CALL vkr_ioterminal_update(vkr_handle_t* handle, uint32_t id) {
  return Update<IOTerminalKind>(handle, id);
}

// Needs only the id, so a terminal can be deleted without an update first.
QBX_API bool QBX_CALL vkr_ioterminal_delete(vkr_handle_t* handle, uint32_t id) {
  return Delete<IOTerminalKind>(handle, id);
}

// The pair goes to the edit named by modify. Passing a record from another handle is wrong, since
// the edit is looked up through the client of the handle given here.
QBX_API bool QBX_CALL vkr_ioterminal_add_userdata(vkr_handle_t* handle, qbx_ioterminal_t* modify, const char* key,
                                                  const char* value) {
  return AddUserData<IOTerminalKind>(handle, modify, key, value);
}

QBX_API bool QBX_CALL vkr_ioterminal_remove_userdata(vkr_handle_t* handle, qbx_ioterminal_t* modify, const char* key) {
  return RemoveUserData<IOTerminalKind>(handle, modify, key);
}

// Takes an id and a key and fills the caller's buffer. The bool tells whether that worked, so
// check it before reading the buffer.
QBX_API bool QBX_CALL vkr_ioterminal_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key, char* buffer,
                                                  uint32_t size) {
  return GetUserData<IOTerminalKind>(handle, id, key, buffer, size);
}

QBX_API bool QBX_CALL vkr_ioterminal_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size) {
  return ToJson<IOTerminalKind>(handle, id, buffer, size);
}

// Fills an existing edit and creates none itself: the order is insert or update, then this call,
// then the commit of the handle.
QBX_API bool QBX_CALL vkr_ioterminal_from_json(vkr_handle_t* handle, qbx_ioterminal_t* modify, const char* text,
                                               uint32_t length) {
  return FromJson<IOTerminalKind>(handle, modify, text, length);
}

// The kind given as template argument selects the loops, so this walk uses the same code as the
// terminals above but the container of another kind.
QBX_API const qbx_loop_t* QBX_CALL vkr_loop_get_head(vkr_handle_t* handle) { return GetHead<LoopKind>(handle); }

QBX_API const qbx_loop_t* QBX_CALL vkr_loop_get_next(vkr_handle_t* handle) { return GetNext<LoopKind>(handle); }

QBX_API const qbx_loop_t* QBX_CALL vkr_loop_find(vkr_handle_t* handle, uint32_t id) {
  return Find<LoopKind>(handle, id);
}

QBX_API uint32_t QBX_CALL vkr_loop_get_count(vkr_handle_t* handle) { return GetCount<LoopKind>(handle); }

// The edit of a loop, like those of the other kinds, is settled by vkr_changes_commit or
// vkr_changes_rollback, which act on the whole handle.
QBX_API qbx_loop_t* QBX_CALL vkr_loop_insert(vkr_handle_t* handle, uint32_t id) { return Insert<LoopKind>(handle, id); }

QBX_API qbx_loop_t* QBX_CALL vkr_loop_update(vkr_handle_t* handle, uint32_t id) { return Update<LoopKind>(handle, id); }

QBX_API bool QBX_CALL vkr_loop_delete(vkr_handle_t* handle, uint32_t id) { return Delete<LoopKind>(handle, id); }

QBX_API bool QBX_CALL vkr_loop_add_userdata(vkr_handle_t* handle, qbx_loop_t* modify, const char* key,
                                            const char* value) {
  return AddUserData<LoopKind>(handle, modify, key, value);
}

// Removal needs only the key. Like adding, it works on an editable record, so it belongs between
// an update and the commit.
QBX_API bool QBX_CALL vkr_loop_remove_userdata(vkr_handle_t* handle, qbx_loop_t* modify, const char* key) {
  return RemoveUserData<LoopKind>(handle, modify, key);
}

QBX_API bool QBX_CALL vkr_loop_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key, char* buffer,
                                            uint32_t size) {
  return GetUserData<LoopKind>(handle, id, key, buffer, size);
}

// Exports the loop found by id, whereas vkr_loop_from_json writes to an editable record. Copying
// one loop to another therefore takes an id for the source and an insert or update for the target.
QBX_API bool QBX_CALL vkr_loop_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size) {
  return ToJson<LoopKind>(handle, id, buffer, size);
}

QBX_API bool QBX_CALL vkr_loop_from_json(vkr_handle_t* handle, qbx_loop_t* modify, const char* text, uint32_t length) {
  return FromJson<LoopKind>(handle, modify, text, length);
}

// Transponders and transponder groups are separate kinds, so a walk here does not return groups.
QBX_API const qbx_transponder_t* QBX_CALL vkr_transponder_get_head(vkr_handle_t* handle) {
  return GetHead<TransponderKind>(handle);
}

QBX_API const qbx_transponder_t* QBX_CALL vkr_transponder_get_next(vkr_handle_t* handle) {
  return GetNext<TransponderKind>(handle);
}

// The id is a plain number. A transponder's text form is a different thing and is converted by
// qbx_string_to_transponder.
QBX_API const qbx_transponder_t* QBX_CALL vkr_transponder_find(vkr_handle_t* handle, uint32_t id) {
  return Find<TransponderKind>(handle, id);
}

QBX_API uint32_t QBX_CALL vkr_transponder_get_count(vkr_handle_t* handle) { return GetCount<TransponderKind>(handle); }

QBX_API qbx_transponder_t* QBX_CALL vkr_transponder_insert(vkr_handle_t* handle, uint32_t id) {
  return Insert<TransponderKind>(handle, id);
}

// The template argument and the record type must name the same kind; when adding a kind by copying
// these functions, change both together.
QBX_API qbx_transponder_t* QBX_CALL vkr_transponder_update(vkr_handle_t* handle, uint32_t id) {
  return Update<TransponderKind>(handle, id);
}

QBX_API bool QBX_CALL vkr_transponder_delete(vkr_handle_t* handle, uint32_t id) {
  return Delete<TransponderKind>(handle, id);
}

QBX_API bool QBX_CALL vkr_transponder_add_userdata(vkr_handle_t* handle, qbx_transponder_t* modify, const char* key,
                                                   const char* value) {
  return AddUserData<TransponderKind>(handle, modify, key, value);
}

QBX_API bool QBX_CALL vkr_transponder_remove_userdata(vkr_handle_t* handle, qbx_transponder_t* modify,
                                                      const char* key) {
  return RemoveUserData<TransponderKind>(handle, modify, key);
}

QBX_API bool QBX_CALL vkr_transponder_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key, char* buffer,
                                                   uint32_t size) {
  return GetUserData<TransponderKind>(handle, id, key, buffer, size);
}

// The size is the caller's capacity for the text. Check the bool before using the buffer.
QBX_API bool QBX_CALL vkr_transponder_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size) {
  return ToJson<TransponderKind>(handle, id, buffer, size);
}

// The length comes with the text, and both go to the shape unchecked by this function.
QBX_API bool QBX_CALL vkr_transponder_from_json(vkr_handle_t* handle, qbx_transponder_t* modify, const char* text,
                                                uint32_t length) {
  return FromJson<TransponderKind>(handle, modify, text, length);
}

QBX_API const qbx_transpondergroup_t* QBX_CALL vkr_transpondergroup_get_head(vkr_handle_t* handle) {
  return GetHead<TransponderGroupKind>(handle);
}

QBX_API const qbx_transpondergroup_t* QBX_CALL vkr_transpondergroup_get_next(vkr_handle_t* handle) {
  return GetNext<TransponderGroupKind>(handle);
}

QBX_API const qbx_transpondergroup_t* QBX_CALL vkr_transpondergroup_find(vkr_handle_t* handle, uint32_t id) {
  return Find<TransponderGroupKind>(handle, id);
}

// The count covers groups only; vkr_transponder_get_count gives the number of transponders.
QBX_API uint32_t QBX_CALL vkr_transpondergroup_get_count(vkr_handle_t* handle) {
  return GetCount<TransponderGroupKind>(handle);
}

QBX_API qbx_transpondergroup_t* QBX_CALL vkr_transpondergroup_insert(vkr_handle_t* handle, uint32_t id) {
  return Insert<TransponderGroupKind>(handle, id);
}

// Returns an editable group record, which only the group functions accept as modify; a transponder
// record has a different type.
QBX_API qbx_transpondergroup_t* QBX_CALL vkr_transpondergroup_update(vkr_handle_t* handle, uint32_t id) {
  return Update<TransponderGroupKind>(handle, id);
}

// The id is looked up among the groups, so the same number given to vkr_transponder_delete refers
// to another object.
QBX_API bool QBX_CALL vkr_transpondergroup_delete(vkr_handle_t* handle, uint32_t id) {
  return Delete<TransponderGroupKind>(handle, id);
}

QBX_API bool QBX_CALL vkr_transpondergroup_add_userdata(vkr_handle_t* handle, qbx_transpondergroup_t* modify,
                                                        const char* key, const char* value) {
  return AddUserData<TransponderGroupKind>(handle, modify, key, value);
}

QBX_API bool QBX_CALL vkr_transpondergroup_remove_userdata(vkr_handle_t* handle, qbx_transpondergroup_t* modify,
                                                           const char* key) {
  return RemoveUserData<TransponderGroupKind>(handle, modify, key);
}

// Reads by id, not by editable record, and reports through the bool whether the value was
// delivered to the buffer.
QBX_API bool QBX_CALL vkr_transpondergroup_get_userdata(vkr_handle_t* handle, uint32_t id, const char* key,
                                                        char* buffer, uint32_t size) {
  return GetUserData<TransponderGroupKind>(handle, id, key, buffer, size);
}

QBX_API bool QBX_CALL vkr_transpondergroup_to_json(vkr_handle_t* handle, uint32_t id, char* buffer, uint32_t size) {
  return ToJson<TransponderGroupKind>(handle, id, buffer, size);
}

// Needs an editable group from insert or update, as the text carries no substitute for the modify
// argument.
QBX_API bool QBX_CALL vkr_transpondergroup_from_json(vkr_handle_t* handle, qbx_transpondergroup_t* modify,
                                                     const char* text, uint32_t length) {
  return FromJson<TransponderGroupKind>(handle, modify, text, length);
}
