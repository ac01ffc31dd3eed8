// The edit rights of the object kinds, as data: one row per kind gives the
// user level below which each operation is allowed (0: never), whether an
// edit needs a subscribed system setup, and the kind's noun for the refusal
// lines. Every edit gate and every is-allowed answer reads its kind's row,
// so a kind's rights are written once.
//
// A gate checks, in this order, the system setup (when the kind needs one)
// and the level; each refusal writes its one line. The container's own
// checks (data available, id known or free) come after, in the container.
//
// Stateless; any thread.
#pragma once

#include <cstdint>

#include "kestro_sdk_types.h"

struct CKindRights {
  // With its article, as the refusal line puts it: "a passing", "an I/O
  // terminal", "the system-setup picture".
  const char* noun;
  uint32_t insert_below;
  uint32_t update_below;
  uint32_t delete_below;
  bool needs_system_setup;
  // The noun of the update line when it differs ("the ..." where insert and
  // delete say "a ..."); none: the noun above.
  const char* update_noun = nullptr;
};

// The levels most kinds share: insert and update below 90, delete below 50.
constexpr uint32_t kLevelEdit = 90;
constexpr uint32_t kLevelDelete = 50;
constexpr uint32_t kLevelNever = 0;

// The operation is one of VKR_OPERATION_*. Reading is always allowed;
// insert, update and delete by the row's level; any other operation is
// refused.
bool IsOperationAllowed(const CKindRights& rights, uint32_t operation, uint32_t user_level);

// The gate of an edit (get-modify counts as update): false, with the line
// "[SDK] Not subscribed to a system-setup.\n" or "[SDK] The user is not
// allowed to <verb> <noun>.\n", when it is refused.
bool MayEdit(const CKindRights& rights, uint32_t operation, uint32_t user_level, uint32_t system_setup_id);

// The system-setup refusal alone, for operations that are not edits of a
// kind (commands, requests): false with its line when none is subscribed.
bool HasSystemSetup(uint32_t system_setup_id);
