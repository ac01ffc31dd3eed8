/*
 * Checks where trace lines go and what is dropped, by catching the debugger channel in a capture
 * object and the standard error stream in a pipe. The redirection flag is process-wide, so the
 * test that sets it clears it again.
 */
#include "foundation/trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/locale.h"
#include "support/trace_capture.h"

namespace {

// Runs fn with the standard error stream going to a pipe; returns what it got.
template <typename Fn>
std::string CaptureStderr(Fn fn) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  int saved = dup(STDERR_FILENO);
  dup2(fds[1], STDERR_FILENO);
  // Nothing reads the pipe until fn returns, so fn must write no more than the pipe can hold.
  fn();
  dup2(saved, STDERR_FILENO);
  close(saved);
  // The last write end must go, or read would wait forever instead of returning 0.
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof(buf))) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  return out;
}

TEST(Trace, LinesGoToTheDebuggerChannelUnlessRedirected) {
  TraceCapture trace;
  std::string err = CaptureStderr([] { LogSdk("[SDK] %s %d\n", "one", 1); });
  EXPECT_EQ(err, "");
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{"[SDK] one 1\n"});
  trace.Clear();
  SetTraceRedirect(1);
  err = CaptureStderr([] { LogSdk("[SDK] %s\n", "two"); });
  SetTraceRedirect(0);
  EXPECT_EQ(err, "[SDK] two\n");
  EXPECT_TRUE(trace.Lines().empty());
}

TEST(Trace, ALineThatDoesNotFitIsNotWrittenInPart) {
  TraceCapture trace;
  // 2047 characters and the terminator fill the 2048-byte buffer exactly.
  std::string fits(2047, 'a'), too_long(2048, 'b');
  LogSdk("%s", fits.c_str());
  LogSdk("%s", too_long.c_str());
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{fits});
}

TEST(Trace, NumbersIgnoreTheProcessLocale) {
  TraceCapture trace;
  {
    ScopedDecimalCommaLocale comma;
    if (!comma.ok()) GTEST_SKIP() << "no locale with a decimal comma installed";
    LogSdk("%0.3f\n", 2.5);
  }
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{"2.500\n"});
}

}  // namespace
