/*
 * Tests the named block and the named mutex, with forked children acting as the second process.
 * The fixture puts the process id into both names, and a child inherits the finished strings, so
 * it opens the same objects as its parent. Children report back through their exit code, the
 * shared bytes or a pipe.
 */
#include "platform/shared_memory.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

// Names unique to this test process, removed before and after.
class SharedMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string suffix = std::to_string(getpid());
    block_ = "kestrotest_block_" + suffix;
    mutex_ = "kestrotest_mutex_" + suffix;
    platform::RemoveNamedSharedObject(block_.c_str());
    platform::RemoveNamedSharedObject(mutex_.c_str());
  }
  void TearDown() override {
    platform::RemoveNamedSharedObject(block_.c_str());
    platform::RemoveNamedSharedObject(mutex_.c_str());
  }
  std::string block_, mutex_;
};

TEST_F(SharedMemory, ABlockIsSharedWithAnotherProcess) {
  platform::NamedSharedMemory block;
  ASSERT_TRUE(block.Open(block_.c_str(), 56));
  int64_t* words = static_cast<int64_t*>(block.data());
  EXPECT_EQ(words[0], 0);  // new blocks read as zero
  pid_t child = fork();
  if (child == 0) {
    platform::NamedSharedMemory other;
    if (!other.Open(block_.c_str(), 56)) _exit(2);
    // The 56 bytes hold seven 64-bit words; index 2 covers bytes 16 to 23.
    static_cast<int64_t*>(other.data())[2] = 123456789;
    // Leaves without running the remaining tests or the exit handlers the child inherited from its
    // parent.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(words[2], 123456789);
}

TEST_F(SharedMemory, NamesWithSlashesAreRefused) {
  platform::NamedSharedMemory block;
  EXPECT_FALSE(block.Open("a/b", 8));
  EXPECT_FALSE(block.Open("", 8));
  platform::NamedMutex mutex;
  EXPECT_FALSE(mutex.Open("../x"));
}

TEST_F(SharedMemory, MutexWaitIsBoundedAndRecoveredAfterItsOwnerDied) {
  platform::NamedMutex mutex;
  ASSERT_TRUE(mutex.Open(mutex_.c_str()));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    platform::NamedMutex held;
    if (!held.Open(mutex_.c_str()) || !held.Lock(1000)) _exit(2);
    char c = 1;
    if (write(ready[1], &c, 1) != 1) _exit(3);
    pause();  // killed while holding the mutex
    _exit(0);
  }
  char c = 0;
  // The byte is written only after the child has locked, so the timed wait below meets a mutex
  // that is really held.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(mutex.Lock(100));
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(95));
  EXPECT_LT(waited, std::chrono::seconds(2));
  kill(child, SIGKILL);
  int status = 0;
  // Once the child is reaped it has certainly ended, so the next lock tests recovery and does not
  // race with the kill.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The dead owner's mutex is usable again, and stays usable.
  EXPECT_TRUE(mutex.Lock(1000));
  mutex.Unlock();
  EXPECT_TRUE(mutex.Lock(100));
  mutex.Unlock();
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
