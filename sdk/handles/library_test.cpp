#include "sdk/handles/library.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "foundation/monotonic_clock.h"
#include "platform/code_page.h"
#include "platform/socket_library.h"
#include "support/ansi_code_page.h"
#include "support/trace_capture.h"

namespace {

TEST(LibraryLoad, StartsTheSocketLibraryAndTheClock) {
  // Start takes the page from this process's environment: the other tests
  // keep the one they had.
  ScopedAnsiCodePage kept(platform::GetAnsiCodePage());
  TraceCapture trace;
  InitLibrary();
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{"[SDK] KestroSDK.dll Initializing...\n"});
  EXPECT_NE(monotonic_clock_internal::GetFrequency(), 0);
  trace.Clear();
  TerminateLibrary(false);
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{"[SDK] KestroSDK.dll Terminating...\n"});
}

TEST(LibraryLoad, SocketLibraryRefusals) {
  ScopedAnsiCodePage kept(platform::GetAnsiCodePage());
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

// The ANSI code page that the library's start takes from each form of the
// locale environment. The page is read once, at start, so each case runs
// InitLibrary in a child process of its own, with only the case's
// variables set; the child's locale stays "C" (no setlocale).
TEST(LibraryLoad, TakesTheCodePageThatTheLocaleEnvironmentNames) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    uint32_t page;
  } cases[] = {
      {nullptr, nullptr, nullptr, 65001},  // nothing set
      {nullptr, nullptr, "de_DE.UTF-8", 65001},
      {nullptr, nullptr, "de_DE.utf8", 65001},
      {nullptr, nullptr, "de_DE.ISO-8859-1", 28591},
      {nullptr, nullptr, "en_US.CP1252", 1252},
      {nullptr, nullptr, "ru_RU.KOI8-R", 20866},
      {nullptr, nullptr, "ja_JP.SJIS", 932},
      {nullptr, nullptr, "de_DE.ISO-8859-15@euro", 28605},  // the modifier is not part of the codeset
      {nullptr, nullptr, "C", 65001},
      {nullptr, nullptr, "POSIX", 65001},
      {nullptr, nullptr, "C.UTF-8", 65001},
      {nullptr, nullptr, "de_DE", 65001},  // no codeset
      {nullptr, nullptr, "de_DE@euro", 65001},
      {nullptr, nullptr, "de_DE.", 65001},
      {nullptr, nullptr, "xx_XX.no-such-codeset", 65001},
      {nullptr, nullptr, "xx_XX.UTF-16", 65001},                   // its characters are not made of bytes
      {nullptr, "en_US.CP1252", "de_DE.UTF-8", 1252},              // LC_CTYPE before LANG
      {"de_DE.ISO-8859-1", "en_US.CP1252", "de_DE.UTF-8", 28591},  // LC_ALL before both
      {"", "en_US.CP1252", "de_DE.UTF-8", 1252},                   // an empty variable counts as not set
      {nullptr, "", "ru_RU.CP1251", 1251},
      {"C", "en_US.CP1252", nullptr, 65001},  // "C" in LC_ALL wins
  };
  for (const Case& c : cases) {
    std::string name =
        std::string(c.lc_all ? c.lc_all : "-") + " " + (c.lc_ctype ? c.lc_ctype : "-") + " " + (c.lang ? c.lang : "-");
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      close(answer[0]);
      const char* variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
      const char* values[] = {c.lc_all, c.lc_ctype, c.lang};
      for (int i = 0; i < 3; ++i) {
        unsetenv(variables[i]);
        if (values[i]) setenv(variables[i], values[i], 1);
      }
      platform::SetAnsiCodePage(12345);  // whatever the page was before start
      InitLibrary();
      uint32_t page = platform::GetAnsiCodePage();
      if (strcmp(setlocale(LC_ALL, nullptr), "C") != 0) page = 0;
      _exit(write(answer[1], &page, sizeof(page)) == sizeof(page) ? 0 : 1);
    }
    close(answer[1]);
    pollfd readable = {answer[0], POLLIN, 0};
    uint32_t page = 0;
    bool answered = poll(&readable, 1, 10000) == 1 && read(answer[0], &page, sizeof(page)) == sizeof(page);
    close(answer[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child) << name;
    ASSERT_TRUE(answered) << name;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
    EXPECT_EQ(page, c.page) << name;
  }
}

}  // namespace
