// CRKTime: the library's time scale. Internal time is signed 64-bit
// microseconds without leap seconds: the monotonic clock plus an offset. It
// converts to and from UTC with a leap-second value that changes at a known
// internal time.
//
// The offsets of three time sources (0: the local system clock) and the leap
// data live in a 56-byte shared block named "timememory_%08x" after the
// package's instance id, guarded by the named mutex "timemutex_%08x", so that
// every thread of every process using the same name reads the same clock
// correction. Every access to the block takes that mutex for at most 100 ms;
// an operation that does not get it is skipped (readers keep their cached
// values, writers drop the change). Offsets that go together (the start-up
// and reset values of all three sources) are written under one lock, so no
// reader ever sees a half-set block. Until OpenSharedMemory succeeds the
// object works on its local offset and the default leap data.
//
// Every message thread is a CRKTime; the sink of its log items (OnLogItem)
// is left to the derived class. The cached copy of the block is guarded by a
// process-local lock, so any thread may call any operation (the socket layer
// writes log items through its server thread's writer from the application's
// thread).
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/log_writer.h"
#include "platform/shared_memory.h"
#include "platform/sync.h"

class CRKTime : public CRKLogWriter {
 public:
  // UTC microseconds since 1970 at internal time 0 before the leap
  // correction: the GPS epoch (1980-01-06 00:00:00 UTC) less 19 seconds.
  static constexpr int64_t kEpochOffset = 315964781000000LL;
  // 2012-07-01 00:00:00 UTC on the internal scale, 16 s before and after.
  static constexpr int64_t kDefaultLeapWhen = 1025136035000000LL;
  static constexpr int64_t kDefaultLeapBefore = 16000000;
  static constexpr int64_t kDefaultLeapAfter = 16000000;
  // The cached copy is refreshed when more than this passed since the last.
  static constexpr int64_t kRefreshPeriod = 10000000;
  static constexpr uint32_t kMutexWaitMilliseconds = 100;
  static constexpr uint32_t kSourceCount = 3;
  static constexpr size_t kNameSize = 64;
  static constexpr size_t kPathSize = 64;
  // A leap-seconds file larger than this is not read.
  static constexpr size_t kMaxLeapFileSize = 64 * 1024;

  // The shared block as it lies in memory on every process (little-endian).
  struct SharedBlock {
    int64_t offsets[kSourceCount];
    int64_t leap_when;
    int64_t leap_before;
    int64_t leap_after;
    uint32_t synchronised;
    uint32_t source;
  };

  // Monotonic microseconds; replaceable so tests can move time at will.
  using MonotonicSource = int64_t (*)();

  CRKTime();
  ~CRKTime() override;

  // The cached synchronised flag and source, without refresh.
  bool IsTimeSynced() override;
  uint32_t GetTimeSource() override;
  // Monotonic now plus the offset in use (after a refresh), as UTC or as
  // internal time.
  int64_t GetUtcTime() override;
  int64_t GetTime() override;
  // Refresh, then the conversion with the cached leap data.
  int64_t TimeToUtc(int64_t time) override;
  int64_t UtcToTime(int64_t utc_time) override;

  // Opens or creates the named block and mutex for the instance id; with
  // initialise, sets all three offsets back to the local clock (under one
  // lock), writes the cached leap data and the trace line
  // "Local system-time is now: ... (UTC)". False when either cannot be
  // opened (the object then keeps working on its own values).
  bool OpenSharedMemory(bool initialise, uint32_t instance_id);
  void CloseSharedMemory();
  // "timememory_%08x" and "timemutex_%08x" of an instance id, into 64 bytes.
  static void FormatBlockName(uint32_t instance_id, char (&name)[kNameSize]);
  static void FormatMutexName(uint32_t instance_id, char (&name)[kNameSize]);

  // Copies the block into the cached fields, at most once per refresh period.
  void Refresh();
  // Stores the offset of a source and recomputes the source in use: source 1
  // takes over whenever it is set, source 2 only while source 1's offset is
  // 0, source 0 only while both others are 0. Nothing without a block or the
  // mutex.
  void SetTimeOffset(bool synchronised, int64_t offset, uint32_t source);
  // Without a block: the local offset for source 0, else 0. With one: the
  // source's offset (0 above source 2 or without the mutex).
  int64_t GetTimeOffset(uint32_t source);
  // The local offset anew from the system clock, in use as source 0; in the
  // block sources 1 and 2 back to 0 and source 0 to the local offset.
  void ResetTimeOffsets();

  // Writes the leap data into the block and the cached fields, then the
  // leap-seconds file; nothing without a block or the mutex.
  void SetLeapSeconds(int64_t when, int64_t before, int64_t after);
  int64_t GetLeapWhen();
  int64_t GetLeapBefore();
  int64_t GetLeapAfter();

  // The leap-seconds file at the leap-file path (empty unless set, and the
  // library sets none, so it writes no file). True when it was written.
  bool WriteLeapFile();
  // Reads the file into the cached leap data; a value it lacks stays. False
  // when there is no file or it cannot be read; reason (when given) then
  // names why: "Permissions are wrong", "Length is zero", ...
  bool ReadLeapFile(const char** reason = nullptr);
  // At most 63 characters; false (path unchanged) for a longer one.
  bool SetLeapFilePath(const char* path);

  // Set before other threads use the object (tests move time with it).
  void SetMonotonicSource(MonotonicSource source);
  int64_t GetMonotonicNow() const { return monotonic_(); }

  // The conversions on their own (leap change time W, before B, after A):
  // UTC = t + E - (t >= W ? A : B); internal = x + B if x + B < W, else
  // x + A, with x = UTC - E. Arithmetic wraps at 64 bits.
  static int64_t ConvertTimeToUtc(int64_t time, int64_t when, int64_t before, int64_t after);
  static int64_t ConvertUtcToTime(int64_t utc_time, int64_t when, int64_t before, int64_t after);

 private:
  friend class CRKTimeTestPeer;  // rk_time_test_peer.h
  struct Cache {
    int64_t last_refresh = 0;
    // The local clock's offset: system UTC on the internal scale less the
    // monotonic clock, as measured at construction or the last reset.
    int64_t local_offset = 0;
    bool synchronised = false;
    int64_t offset_in_use = 0;
    uint32_t source = 0;
    int64_t leap_when = kDefaultLeapWhen;
    int64_t leap_before = kDefaultLeapBefore;
    int64_t leap_after = kDefaultLeapAfter;
  };

  SharedBlock* View() const { return static_cast<SharedBlock*>(block_.data()); }
  // The caller holds cache_mutex_.
  void RefreshLocked(int64_t now);
  int64_t ComputeLocalOffset() const;
  // The rules of SetTimeOffset on a block whose mutex the caller holds.
  static void ApplyOffset(SharedBlock* block, bool synchronised, int64_t offset, uint32_t source);
  // Writes the three start-up offsets (sources 1 and 2 to 0, source 0 to the
  // local offset) under one hold of the named mutex. Caller holds cache_mutex_.
  void WriteStartOffsetsLocked(int64_t local_offset);
  // Forces the next read to refresh when the block's source moved away from
  // the cached one. Caller holds cache_mutex_ and the named mutex.
  void NoteSourceLocked(const SharedBlock* block);

  platform::NamedSharedMemory block_;
  platform::NamedMutex mutex_;
  char block_name_[kNameSize] = {};
  char leap_file_path_[kPathSize] = {};
  MonotonicSource monotonic_;
  platform::Mutex cache_mutex_;
  Cache cache_;
};

static_assert(sizeof(CRKTime::SharedBlock) == 56, "the shared block is 56 bytes");
static_assert(offsetof(CRKTime::SharedBlock, leap_when) == 24, "shared block layout");
static_assert(offsetof(CRKTime::SharedBlock, synchronised) == 48, "shared block layout");
static_assert(offsetof(CRKTime::SharedBlock, source) == 52, "shared block layout");

// E: UTC microseconds since 1970 at internal time 0.
int64_t GetTimeEpochOffset();
