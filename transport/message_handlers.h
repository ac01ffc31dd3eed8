// The messages a container (or a comm) takes beyond a keyed container's four
// lists, as one table per class: each row an id and the member that handles
// it. HandleByTable dispatches through the table and AddTableIds lists its
// ids, so that what a class takes and what its owner routes to it are one
// list.
//
// Stateless; the thread of the class that uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "transport/message.h"

template <typename C>
struct CMessageHandler {
  uint32_t id;
  void (C::*handle)(CMessage&);
};

// Calls the member of the row with the message's id; false when no row has it.
template <typename C, size_t N>
bool HandleByTable(C& self, const CMessageHandler<C> (&table)[N], CMessage& message) {
  const uint32_t id = message.GetId();
  for (const CMessageHandler<C>& row : table) {
    if (row.id != id) continue;
    (self.*row.handle)(message);
    return true;
  }
  return false;
}

template <typename C, size_t N>
void AddTableIds(const CMessageHandler<C> (&table)[N], std::vector<uint32_t>& ids) {
  for (const CMessageHandler<C>& row : table) ids.push_back(row.id);
}
