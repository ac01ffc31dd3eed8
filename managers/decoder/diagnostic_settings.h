// CDMDiagnosticSettings: the decoder manager's diagnostic settings, a key
// and a block of 28 signed 32-bit words whose first word is the key. The
// decoder-manager comm keeps one (key 0) and reads every 0x30069 into it;
// nothing reports or exposes the values beyond its key and binary form.
//
// Owned by the comm; application thread only.
#pragma once

#include <cstdint>

#include "foundation/rk_object.h"

class CDMDiagnosticSettings : public CRKObject {
 public:
  static constexpr uint32_t kWordCount = 28;
  static constexpr uint32_t kBlockSize = kWordCount * 4;

  // The defaults, word 0 the key.
  explicit CDMDiagnosticSettings(uint32_t key);

  // Writing: u32 key, then the block. Reading takes the block and puts the
  // object's own key back into word 0; a body that runs short leaves the
  // object as it was.
  void SerializeBinary(CRKBuffer& buffer, bool read) override;

  uint32_t GetKey() const { return key_; }

 private:
  friend class CDMDiagnosticSettingsTestPeer;

  uint32_t key_;
  int32_t words_[kWordCount];
};
