/*
 * Decides whether a user may perform an operation on an object kind, by comparing the user's level
 * with the limit in that kind's row. IsOperationAllowed answers silently, while MayEdit and
 * HasSystemSetup log the reason when they refuse.
 */
#include "managers/edit_rights.h"

#include "foundation/trace.h"
#include "transport/hwl_container.h"

namespace {

uint32_t LevelOf(const CKindRights& rights, uint32_t operation) {
  switch (operation) {
    case VKR_OPERATION_INSERT: return rights.insert_below;
    case VKR_OPERATION_UPDATE: return rights.update_below;
    case VKR_OPERATION_DELETE: return rights.delete_below;
    // No unsigned level is below 0, so an operation without a case is refused to everybody.
    default: return kLevelNever;
  }
}

const char* VerbOf(uint32_t operation) {
  switch (operation) {
    case VKR_OPERATION_INSERT: return "insert";
    case VKR_OPERATION_DELETE: return "delete";
    default: return "update";
  }
}

// What the update line (every verb but insert and delete) names.
const char* NounOf(const CKindRights& rights, uint32_t operation) {
  if (operation == VKR_OPERATION_INSERT || operation == VKR_OPERATION_DELETE || !rights.update_noun) return rights.noun;
  return rights.update_noun;
}

}  // namespace

bool IsOperationAllowed(const CKindRights& rights, uint32_t operation, uint32_t user_level) {
  if (operation == VKR_OPERATION_READ) return true;
  // The limit itself is excluded: with update_below at 90, level 89 may update and level 90 may
  // not.
  return user_level < LevelOf(rights, operation);
}

bool HasSystemSetup(uint32_t system_setup_id) {
  if (system_setup_id != kNoId) return true;
  LogSdk("[SDK] Not subscribed to a system-setup.\n");
  return false;
}

bool MayEdit(const CKindRights& rights, uint32_t operation, uint32_t user_level, uint32_t system_setup_id) {
  // Returning here keeps a refusal to one log line, even if the level is also too high.
  if (rights.needs_system_setup && !HasSystemSetup(system_setup_id)) return false;
  if (user_level < LevelOf(rights, operation)) return true;
  LogSdk("[SDK] The user is not allowed to %s %s.\n", VerbOf(operation), NounOf(rights, operation));
  return false;
}
