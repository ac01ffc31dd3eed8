#include "platform/system_error.h"

#include <errno.h>
#include <string.h>

namespace platform {

int LastSystemError() { return errno; }

std::string SystemErrorText(int error, size_t max_bytes) {
  char buf[256];
  buf[0] = 0;
  // The GNU form returns a pointer that may or may not be buf.
  const char* text = strerror_r(error, buf, sizeof(buf));
  std::string out = text ? text : "";
  size_t cut = out.find_first_of("\r\n");
  if (cut != std::string::npos) out.resize(cut);
  if (out.size() > max_bytes) out.resize(max_bytes);
  return out;
}

}  // namespace platform
