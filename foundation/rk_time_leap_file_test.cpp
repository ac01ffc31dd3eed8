/*
 * Drives the leap-seconds file of a time object through a real file in /tmp, from both ends: what
 * setting the leap data writes, and what reading takes over or refuses. The fixture derives the
 * file path and the names of the shared objects from the process id and removes them around each
 * test. A test has to set the leap-file path first, and has to open the shared block before
 * SetLeapSeconds has any effect.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/rk_time.h"
#include "foundation/rk_time_test_peer.h"
#include "platform/shared_memory.h"

namespace {

class TestTime : public CRKTime {
 public:
  void OnLogItem(CLogItem&) override {}
};

class RKTimeLeapFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Test processes running side by side get different ids, so they do not meet in one block.
    // Tests within a process share the id, which is why both SetUp and TearDown remove the names.
    id_ = 0x50000000u ^ (static_cast<uint32_t>(getpid()) << 4);
    CRKTime::FormatBlockName(id_, block_);
    CRKTime::FormatMutexName(id_, mutex_);
    path_ = "/tmp/kestro_leap_" + std::to_string(getpid()) + ".xml";
    Remove();
  }
  void TearDown() override { Remove(); }
  void Remove() {
    platform::RemoveNamedSharedObject(block_);
    platform::RemoveNamedSharedObject(mutex_);
    unlink(path_.c_str());
    // One test leaves a directory at the path, which unlink does not delete. Whichever of the two
    // calls does not match simply fails, and its result is ignored.
    rmdir(path_.c_str());
  }
  std::string ReadFile() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteFile(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }

  uint32_t id_ = 0;
  char block_[CRKTime::kNameSize], mutex_[CRKTime::kNameSize];
  std::string path_;
};

TEST_F(RKTimeLeapFile, WithoutAPathNothingIsWritten) {
  TestTime time;
  EXPECT_STREQ(CRKTimeTestPeer::GetLeapFilePath(time), "");
  EXPECT_FALSE(time.WriteLeapFile());
  // A refused path leaves the stored one as it was, here still empty.
  EXPECT_FALSE(time.SetLeapFilePath(std::string(64, 'p').c_str()));
  EXPECT_STREQ(CRKTimeTestPeer::GetLeapFilePath(time), "");
  const char* reason = nullptr;
  EXPECT_FALSE(time.ReadLeapFile(&reason));
}

TEST_F(RKTimeLeapFile, SettingTheLeapDataWritesTheFileAsOneElement) {
  TestTime time;
  ASSERT_TRUE(time.SetLeapFilePath(path_.c_str()));
  ASSERT_TRUE(time.OpenSharedMemory(true, id_));  // writes the defaults
  // The attributes come out in alphabetical order, not in the order in which the writer sets them.
  EXPECT_EQ(ReadFile(), "<leapseconds after=\"16000000\" before=\"16000000\" when=\"1025136035000000\"/>\n");
  time.SetLeapSeconds(1, 2, 3);
  EXPECT_EQ(ReadFile(), "<leapseconds after=\"3\" before=\"2\" when=\"1\"/>\n");
  time.SetLeapSeconds(-1, 17000000, 18000000);  // an existing file is truncated
  EXPECT_EQ(ReadFile(), "<leapseconds after=\"18000000\" before=\"17000000\" when=\"-1\"/>\n");
}

TEST_F(RKTimeLeapFile, ReadingTakesTheValuesThatAreThere) {
  TestTime time;
  ASSERT_TRUE(time.SetLeapFilePath(path_.c_str()));
  WriteFile("<leapseconds when=\"1230768033000000\" before=\"-7\"/>\n");
  const char* reason = nullptr;
  ASSERT_TRUE(time.ReadLeapFile(&reason));
  EXPECT_EQ(time.GetLeapWhen(), 1230768033000000LL);
  EXPECT_EQ(time.GetLeapBefore(), -7);
  EXPECT_EQ(time.GetLeapAfter(), CRKTime::kDefaultLeapAfter) << "missing: kept";
  // What the writer wrote reads back.
  ASSERT_TRUE(time.OpenSharedMemory(false, id_));
  // This replaces the handwritten file above, so the second object reads only what the writer
  // produced.
  time.SetLeapSeconds(11, 22, 33);
  TestTime other;
  ASSERT_TRUE(other.SetLeapFilePath(path_.c_str()));
  ASSERT_TRUE(other.ReadLeapFile());
  EXPECT_EQ(other.GetLeapWhen(), 11);
  EXPECT_EQ(other.GetLeapBefore(), 22);
  EXPECT_EQ(other.GetLeapAfter(), 33);
}

TEST_F(RKTimeLeapFile, FilesThatCannotBeReadAreRefusedWithTheirReason) {
  TestTime time;
  ASSERT_TRUE(time.SetLeapFilePath(path_.c_str()));
  const char* reason = nullptr;
  EXPECT_FALSE(time.ReadLeapFile(&reason));  // no file
  EXPECT_STREQ(reason, "File does not exist");
  WriteFile("");
  EXPECT_FALSE(time.ReadLeapFile(&reason));
  EXPECT_STREQ(reason, "Length is zero");
  WriteFile("<other when=\"5\"/>");
  EXPECT_FALSE(time.ReadLeapFile(&reason));
  EXPECT_STREQ(reason, "No leapseconds element");
  // One byte over the limit. The size is refused before any parsing, so the reason is not the
  // missing element.
  WriteFile(std::string(CRKTime::kMaxLeapFileSize + 1, ' '));
  EXPECT_FALSE(time.ReadLeapFile(&reason));
  EXPECT_STREQ(reason, "File is too large");
  unlink(path_.c_str());
  ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);  // exists, but does not open as a file
  EXPECT_FALSE(time.ReadLeapFile(&reason));
  EXPECT_STREQ(reason, "Permissions are wrong");
  EXPECT_FALSE(time.WriteLeapFile());
  // None of the refused reads has touched the cached value.
  EXPECT_EQ(time.GetLeapWhen(), CRKTime::kDefaultLeapWhen);
}

}  // namespace
