#include "managers/decoder/status_containers.h"

void CAuxStatusContainer::RemoveDecoder(int64_t decoder_id) {
  for (const auto& entry : GetCurrentMap()) {
    if (!entry.second) return;
    if (entry.second->GetDecoderId() == decoder_id) {
      // Copied: the removal erases the entry the iterator stands on.
      int64_t key = entry.first;
      RemoveCurrent(key);
      return;
    }
  }
}
