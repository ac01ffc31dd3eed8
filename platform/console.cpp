#include "platform/console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {
namespace {

// Switches a terminal on standard input to raw keys for one scope.
class RawKeys {
 public:
  RawKeys() {
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0) {
      termios raw = saved_;
      raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
  }
  ~RawKeys() {
    if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  RawKeys(const RawKeys&) = delete;
  RawKeys& operator=(const RawKeys&) = delete;

 private:
  termios saved_{};
  bool active_ = false;
};

}  // namespace

int KeyboardHit() {
  RawKeys raw;
  // Bytes waiting, not mere readability: an input at its end (a closed pipe,
  // /dev/null) is readable but holds no key.
  // A file or device that cannot say (/dev/null) is no console: no key.
  int waiting = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0) return waiting > 0 ? 1 : 0;
  if (!isatty(STDIN_FILENO)) return 0;
  pollfd p = {STDIN_FILENO, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) ? 1 : 0;
}

int GetKeyNoEcho() {
  RawKeys raw;
  unsigned char c = 0;
  ssize_t n;
  do {
    n = read(STDIN_FILENO, &c, 1);
  } while (n < 0);
  return n == 1 ? c : -1;
}

}  // namespace platform
