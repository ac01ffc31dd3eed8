#include "sdk/handles/library.h"

#include <gtest/gtest.h>

#include "foundation/monotonic_clock.h"
#include "platform/socket_library.h"
#include "support/trace_capture.h"

namespace {

TEST(LibraryLoad, StartsTheSocketLibraryAndTheClock) {
  TraceCapture trace;
  InitLibrary();
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{"[SDK] KestroSDK.dll Initializing...\n"});
  EXPECT_NE(monotonic_clock_internal::GetFrequency(), 0);
  trace.Clear();
  TerminateLibrary(false);
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{"[SDK] KestroSDK.dll Terminating...\n"});
}

TEST(LibraryLoad, SocketLibraryRefusals) {
  TraceCapture trace;
  platform::SetSocketLibraryBehaviour(true, 0);
  InitLibrary();
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{"[SDK] Failed to initialize the DLL.\n"});
  trace.Clear();
  platform::SetSocketLibraryBehaviour(false, 0x0202);  // another version granted: silent
  InitLibrary();
  EXPECT_TRUE(trace.Lines().empty());
  platform::SetSocketLibraryBehaviour(false, 0);
}

}  // namespace
