#include "platform/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Standard input replaced by a pipe: what is written is a key press.
class PipedInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    saved_ = dup(STDIN_FILENO);
    dup2(fds_[0], STDIN_FILENO);
  }
  void TearDown() override {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  int fds_[2] = {-1, -1};
  int saved_ = -1;
};

TEST_F(PipedInput, KeysAreSeenAndRead) {
  EXPECT_EQ(platform::KeyboardHit(), 0);
  ASSERT_EQ(write(fds_[1], "q", 1), 1);
  EXPECT_NE(platform::KeyboardHit(), 0);
  EXPECT_EQ(platform::GetKeyNoEcho(), 'q');
  EXPECT_EQ(platform::KeyboardHit(), 0);
  close(fds_[1]);
  fds_[1] = -1;
  EXPECT_EQ(platform::KeyboardHit(), 0);  // at its end the input holds no key
  EXPECT_EQ(platform::GetKeyNoEcho(), -1);
}

}  // namespace
