// CModifyContainerTestPeer: what the tests read of an editable container
// that the library itself never asks for (its pending inserts, updates and
// deletes). Test code only, on the container's thread.
#pragma once

#include "foundation/modify_vector.h"
#include "transport/modify_container.h"

class CModifyContainerTestPeer {
 public:
  template <typename K, typename T, typename TModify>
  static const CModifyVector<T, TModify>& GetPending(const CModifyContainer<K, T, TModify>& container) {
    return container.pending_;
  }
};
