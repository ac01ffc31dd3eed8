#include "foundation/rk_time.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <regex>
#include <string>
#include <thread>

#include "foundation/monotonic_clock.h"
#include "foundation/rk_time_test_peer.h"
#include "foundation/time_text.h"
#include "platform/shared_memory.h"
#include "support/trace_capture.h"

namespace {

// A time object whose log items go nowhere.
class TestTime : public CRKTime {
 public:
  void OnLogItem(CLogItem&) override {}
};

std::atomic<int64_t> g_now{0};
int64_t FakeNow() { return g_now.load(); }

constexpr int64_t W = CRKTime::kDefaultLeapWhen;
constexpr int64_t kSecond = 1000000;

// Every test gets an instance id of its own (names unique to this process),
// and its names are removed before and after.
class RKTimeShared : public ::testing::Test {
 protected:
  void SetUp() override {
    static uint32_t counter = 0;
    id_ = 0x40000000u ^ (static_cast<uint32_t>(getpid()) << 6) ^ ++counter;
    CRKTime::FormatBlockName(id_, block_name_);
    CRKTime::FormatMutexName(id_, mutex_name_);
    Remove();
    g_now = 1000 * kSecond;
  }
  void TearDown() override { Remove(); }
  void Remove() {
    platform::RemoveNamedSharedObject(block_name_);
    platform::RemoveNamedSharedObject(mutex_name_);
  }
  // The block as another process sees it.
  CRKTime::SharedBlock ReadBlock() {
    platform::NamedSharedMemory view;
    EXPECT_TRUE(view.Open(block_name_, sizeof(CRKTime::SharedBlock)));
    CRKTime::SharedBlock block;
    memcpy(&block, view.data(), sizeof(block));
    return block;
  }

  uint32_t id_ = 0;
  char block_name_[CRKTime::kNameSize];
  char mutex_name_[CRKTime::kNameSize];
};

TEST(RKTime, ConvertsAcrossTheLeapChange) {
  const int64_t B = 15 * kSecond, A = 16 * kSecond, E = CRKTime::kEpochOffset;
  // W - 1 takes the value before, W the value after.
  EXPECT_EQ(CRKTime::ConvertTimeToUtc(W - 1, W, B, A), W - 1 + E - B);
  EXPECT_EQ(CRKTime::ConvertTimeToUtc(W, W, B, A), W + E - A);
  // UTC to internal and back, on both sides of the change.
  for (int64_t t : {W - 2 * kSecond, W - 1, W, W + 1, W + kSecond, W + 3600 * kSecond, int64_t{0}, int64_t{-5}}) {
    int64_t u = CRKTime::ConvertTimeToUtc(t, W, B, A);
    EXPECT_EQ(CRKTime::ConvertTimeToUtc(CRKTime::ConvertUtcToTime(u, W, B, A), W, B, A), u) << t;
    // Internal to UTC and back, except inside the inserted second, whose UTC
    // texts repeat those of the second before it.
    if (t < W || t >= W + (A - B)) {
      EXPECT_EQ(CRKTime::ConvertUtcToTime(u, W, B, A), t) << t;
    }
  }
  // With the defaults (no change in the value) both directions round-trip.
  for (int64_t t : {W - 1, W, W + 1})
    EXPECT_EQ(CRKTime::ConvertUtcToTime(CRKTime::ConvertTimeToUtc(t, W, 16 * kSecond, 16 * kSecond), W, 16 * kSecond,
                                        16 * kSecond),
              t);
  EXPECT_EQ(GetTimeEpochOffset(), 315964781000000LL);
}

TEST(RKTime, DefaultsPutMidnightOfTheChangeDayOnTheChangeTime) {
  TestTime time;
  EXPECT_EQ(time.UtcToTime(1341100800000000LL), 1025136035000000LL);
  EXPECT_EQ(time.TimeToUtc(1025136035000000LL), 1341100800000000LL);
  EXPECT_EQ(time.GetLeapWhen(), W);
  EXPECT_EQ(time.GetLeapBefore(), 16 * kSecond);
  EXPECT_EQ(time.GetLeapAfter(), 16 * kSecond);
  // Times from the network can be anything: no overflow trap at the ends.
  time.TimeToUtc(INT64_MAX);
  time.UtcToTime(INT64_MIN);
}

TEST(RKTime, NamesCarryTheInstanceIdInEightLowerCaseDigits) {
  char block[CRKTime::kNameSize], mutex[CRKTime::kNameSize];
  CRKTime::FormatBlockName(0, block);
  CRKTime::FormatMutexName(0, mutex);
  EXPECT_STREQ(block, "timememory_00000000");
  EXPECT_STREQ(mutex, "timemutex_00000000");
  CRKTime::FormatBlockName(0xDEADBEEF, block);
  EXPECT_STREQ(block, "timememory_deadbeef");
}

TEST(RKTime, WithoutABlockItWorksOnItsLocalOffset) {
  TestTime time;
  EXPECT_FALSE(CRKTimeTestPeer::HasSharedMemory(time));
  EXPECT_EQ(time.GetTimeOffset(0), CRKTimeTestPeer::GetLocalOffset(time));
  EXPECT_EQ(time.GetTimeOffset(1), 0);
  EXPECT_EQ(time.GetTimeOffset(7), 0);
  time.SetTimeOffset(true, 42, 1);
  time.SetLeapSeconds(1, 2, 3);
  EXPECT_FALSE(time.IsTimeSynced());
  EXPECT_EQ(time.GetTimeSource(), 0u);
  EXPECT_EQ(time.GetLeapWhen(), W);
  // Internal time is the monotonic clock plus the local offset, and UTC is
  // the system clock's.
  int64_t mono = static_cast<int64_t>(GetMonotonicMicroseconds());
  EXPECT_NEAR(static_cast<double>(time.GetTime() - mono - CRKTimeTestPeer::GetLocalOffset(time)), 0.0, 1e6);
  EXPECT_NEAR(static_cast<double>(time.GetUtcTime() - GetSystemUtcTime()), 0.0, 1e6);
}

TEST_F(RKTimeShared, InitialisingPutsTheLocalClockInUseAndWritesTheTraceLine) {
  TraceCapture trace;
  TestTime time;
  ASSERT_TRUE(time.OpenSharedMemory(true, id_));
  EXPECT_STREQ(CRKTimeTestPeer::GetBlockName(time), block_name_);
  CRKTime::SharedBlock block = ReadBlock();
  EXPECT_EQ(block.source, 0u);
  EXPECT_EQ(block.synchronised, 0u);
  EXPECT_EQ(block.offsets[0], CRKTimeTestPeer::GetLocalOffset(time));
  EXPECT_EQ(block.offsets[1], 0);
  EXPECT_EQ(block.offsets[2], 0);
  EXPECT_EQ(block.leap_when, W);
  EXPECT_EQ(block.leap_before, CRKTime::kDefaultLeapBefore);
  EXPECT_EQ(block.leap_after, CRKTime::kDefaultLeapAfter);
  auto lines = trace.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(
      std::regex_match(lines[0], std::regex("Local system-time is now: \\d+:\\d\\d:\\d\\d\\.\\d\\d\\d \\(UTC\\)\r\n")))
      << lines[0];
}

TEST_F(RKTimeShared, SourceRulesDecideWhichOffsetIsInUse) {
  TestTime time;
  ASSERT_TRUE(time.OpenSharedMemory(true, id_));
  const int64_t local = CRKTimeTestPeer::GetLocalOffset(time);
  struct Step {
    bool synchronised;
    int64_t offset;
    uint32_t source;
    uint32_t in_use;
    int64_t o0, o1, o2;
  };
  const Step steps[] = {
      {true, 7, 2, 2, local, 0, 7},    // source 2 while source 1 is 0
      {true, 9, 1, 1, local, 9, 7},    // source 1 always takes over
      {true, 11, 2, 1, local, 9, 11},  // source 2 while source 1 is set: stored, not used
      {true, 0, 1, 1, local, 0, 11},   // source 1 even with offset 0
      {true, 5, 0, 1, 5, 0, 11},       // source 0 only while 1 and 2 are 0
      {false, 0, 2, 2, 5, 0, 0},       // source 1 was 0 before: source 2
      {true, 6, 0, 0, 6, 0, 0},        // both 0: source 0
      {true, 77, 3, 0, 6, 0, 0},       // no such source: only the flag
  };
  for (const Step& s : steps) {
    time.SetTimeOffset(s.synchronised, s.offset, s.source);
    CRKTime::SharedBlock block = ReadBlock();
    SCOPED_TRACE(testing::Message() << "set source " << s.source << " to " << s.offset);
    EXPECT_EQ(block.source, s.in_use);
    EXPECT_EQ(block.offsets[0], s.o0);
    EXPECT_EQ(block.offsets[1], s.o1);
    EXPECT_EQ(block.offsets[2], s.o2);
    EXPECT_EQ(block.synchronised, s.synchronised ? 1u : 0u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(time.GetTimeOffset(i), block.offsets[i]);
  }
  EXPECT_EQ(time.GetTimeOffset(3), 0);
}

TEST_F(RKTimeShared, ReadersRefreshAtMostEveryTenSeconds) {
  TestTime writer, reader;
  writer.SetMonotonicSource(&FakeNow);
  reader.SetMonotonicSource(&FakeNow);
  ASSERT_TRUE(writer.OpenSharedMemory(true, id_));
  ASSERT_TRUE(reader.OpenSharedMemory(false, id_));
  int64_t start = g_now;
  EXPECT_EQ(reader.GetTimeSource(), 0u);
  reader.Refresh();  // first read: more than 10 s since "0"
  writer.SetTimeOffset(true, 1234, 1);
  g_now = start + 10 * kSecond;
  EXPECT_EQ(reader.GetTime(), g_now + CRKTimeTestPeer::GetLocalOffset(writer)) << "not yet refreshed";
  EXPECT_FALSE(reader.IsTimeSynced());
  g_now = start + 10 * kSecond + 1;
  EXPECT_EQ(reader.GetTime(), g_now + 1234);
  EXPECT_TRUE(reader.IsTimeSynced());
  EXPECT_EQ(reader.GetTimeSource(), 1u);
  // The writer's own cache follows its change at once: its source moved.
  g_now += 1;
  EXPECT_EQ(writer.GetTime(), g_now + 1234);
}

TEST_F(RKTimeShared, AChangeFromAnotherProcessIsSeenAfterTheRefreshPeriod) {
  TestTime reader;
  reader.SetMonotonicSource(&FakeNow);
  ASSERT_TRUE(reader.OpenSharedMemory(true, id_));
  int64_t start = g_now;
  reader.Refresh();
  pid_t child = fork();
  if (child == 0) {
    TestTime other;
    if (!other.OpenSharedMemory(false, id_)) _exit(2);
    other.SetTimeOffset(true, 4321, 2);
    other.SetLeapSeconds(W + 5, 17 * kSecond, 18 * kSecond);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  g_now = start + 5 * kSecond;
  EXPECT_EQ(reader.GetLeapWhen(), W);
  EXPECT_EQ(reader.GetTimeSource(), 0u);
  g_now = start + 11 * kSecond;
  EXPECT_EQ(reader.GetLeapWhen(), W + 5);
  EXPECT_EQ(reader.GetLeapBefore(), 17 * kSecond);
  EXPECT_EQ(reader.GetLeapAfter(), 18 * kSecond);
  EXPECT_EQ(reader.GetTimeSource(), 2u);
  EXPECT_TRUE(reader.IsTimeSynced());
  EXPECT_EQ(reader.GetTime(), g_now + 4321);
  EXPECT_EQ(reader.GetUtcTime(), CRKTime::ConvertTimeToUtc(g_now + 4321, W + 5, 17 * kSecond, 18 * kSecond));
}

TEST_F(RKTimeShared, ResetPutsTheLocalClockBackInUse) {
  TestTime time;
  time.SetMonotonicSource(&FakeNow);
  ASSERT_TRUE(time.OpenSharedMemory(true, id_));
  time.SetTimeOffset(true, 5, 1);
  time.SetTimeOffset(true, 6, 2);
  g_now += 20 * kSecond;
  time.Refresh();
  EXPECT_EQ(time.GetTimeSource(), 1u);
  time.ResetTimeOffsets();
  CRKTime::SharedBlock block = ReadBlock();
  EXPECT_EQ(block.source, 0u);
  EXPECT_EQ(block.synchronised, 0u);
  EXPECT_EQ(block.offsets[0], CRKTimeTestPeer::GetLocalOffset(time));
  EXPECT_EQ(block.offsets[1], 0);
  EXPECT_EQ(block.offsets[2], 0);
  EXPECT_EQ(time.GetTimeSource(), 0u);
  EXPECT_EQ(time.GetTime(), g_now + CRKTimeTestPeer::GetLocalOffset(time));
}

// Start-up and reset write all three offsets under one hold of the mutex: a
// reader in another process, taking the mutex as often as it can, never sees
// a source in use whose offset is 0 (the state between the single steps).
TEST_F(RKTimeShared, NoReaderSeesAHalfSetBlock) {
  TestTime time;
  ASSERT_TRUE(time.OpenSharedMemory(true, id_));
  int stop[2], ready[2];
  ASSERT_EQ(pipe(stop), 0);
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    platform::NamedSharedMemory view;
    platform::NamedMutex mutex;
    if (!view.Open(block_name_, sizeof(CRKTime::SharedBlock)) || !mutex.Open(mutex_name_)) _exit(2);
    fcntl(stop[0], F_SETFL, O_NONBLOCK);
    const volatile CRKTime::SharedBlock* block = static_cast<CRKTime::SharedBlock*>(view.data());
    char c = 1;
    if (write(ready[1], &c, 1) != 1) _exit(3);
    long reads = 0;
    for (;;) {
      if (read(stop[0], &c, 1) == 1) break;
      if (!mutex.Lock(0)) continue;
      uint32_t source = block->source;
      int64_t offset = source < 3 ? block->offsets[source] : -1;
      mutex.Unlock();
      ++reads;
      if (source != 0 && offset == 0) _exit(1);
    }
    _exit(reads > 0 ? 0 : 4);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  for (int i = 0; i < 20000; ++i) {
    time.SetTimeOffset(true, 5, 1 + (i & 1));
    if (i % 10 == 0)
      ASSERT_TRUE(time.OpenSharedMemory(true, id_));
    else
      time.ResetTimeOffsets();
  }
  c = 1;
  ASSERT_EQ(write(stop[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a reader saw a source in use with offset 0";
  for (int fd : {stop[0], stop[1], ready[0], ready[1]}) close(fd);
}

TEST_F(RKTimeShared, AHeldMutexDropsChangesWithinItsBoundAndADeadOwnerReleasesIt) {
  TestTime time;
  ASSERT_TRUE(time.OpenSharedMemory(true, id_));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    platform::NamedMutex held;
    if (!held.Open(mutex_name_) || !held.Lock(1000)) _exit(2);
    char c = 1;
    if (write(ready[1], &c, 1) != 1) _exit(3);
    pause();  // killed while it holds the mutex
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  auto start = std::chrono::steady_clock::now();
  time.SetTimeOffset(true, 99, 1);  // dropped
  EXPECT_EQ(time.GetTimeOffset(1), 0);
  time.SetLeapSeconds(1, 2, 3);  // dropped
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(280));
  EXPECT_LT(waited, std::chrono::seconds(3));
  EXPECT_EQ(time.GetLeapWhen(), W);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The dead owner's mutex is recovered: changes go through again.
  time.SetTimeOffset(true, 99, 1);
  EXPECT_EQ(time.GetTimeOffset(1), 99);
  EXPECT_EQ(ReadBlock().source, 1u);
  time.SetLeapSeconds(W + 1, 1, 2);
  EXPECT_EQ(ReadBlock().leap_when, W + 1);
  EXPECT_EQ(time.GetLeapWhen(), W + 1);
  close(ready[0]);
  close(ready[1]);
}

// The socket layer writes log items through its server's writer from the
// application's thread while the server's thread reads the time.
using RKTimeSharedThreaded = RKTimeShared;

TEST_F(RKTimeSharedThreaded, TimeIsReadFromTwoThreads) {
  TestTime time;
  time.SetMonotonicSource(&FakeNow);
  ASSERT_TRUE(time.OpenSharedMemory(true, id_));
  std::atomic<bool> done{false};
  std::thread other([&] {
    while (!done) {
      time.GetUtcTime();
      time.GetLeapWhen();
      time.IsTimeSynced();
    }
  });
  for (int i = 0; i < 2000; ++i) {
    g_now += 3 * kSecond;
    time.SetTimeOffset(true, i + 1, 1);
    time.GetTime();
  }
  done = true;
  other.join();
  EXPECT_EQ(time.GetTimeSource(), 1u);
}

}  // namespace
