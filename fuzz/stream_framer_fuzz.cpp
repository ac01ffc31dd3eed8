// The stream framer fed arbitrary bytes, split into reads of a size taken
// from the first byte. Every dispatched message must hold exactly the body
// its header states, within the cap.
#include <cstdint>
#include <cstdlib>

#include "transport/stream_framer.h"

namespace {
class CheckingFramer : public CPFUStreamFramer {
 protected:
  void Dispatch(CMessage* message) override {
    // Only an empty body keeps its compressed flag: it is never inflated.
    if (message->GetLength() > CRKBuffer::kMaxDeclaredLength || (message->IsCompressed() && message->GetLength() > 0))
      abort();
    volatile uint8_t sum = 0;
    for (uint32_t i = 0; i < message->GetLength(); ++i) sum = static_cast<uint8_t>(sum + message->GetData()[i]);
    delete message;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t chunk = data[0] ? data[0] : 256;
  CheckingFramer framer;
  for (size_t at = 1; at < size; at += chunk) {
    size_t n = size - at < chunk ? size - at : chunk;
    if (!framer.OnData(data + at, n)) break;
  }
  return 0;
}
