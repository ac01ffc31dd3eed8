#include "foundation/object_block.h"

#include <gtest/gtest.h>

namespace {

struct Counted {
  explicit Counted(int v) : value(v) { ++live; }
  ~Counted() { --live; }
  int value;
  static int live;
};
int Counted::live = 0;

// One block from run to run: objects made in place up to the room
// reserved, all destroyed by Release; room grows only while no run lives;
// a block larger than asked to keep goes back.
TEST(ObjectBlock, RunsInOneBlockReused) {
  CObjectBlock<Counted> block;
  block.Reserve(3);
  const Counted* first = nullptr;
  for (int run = 0; run < 3; ++run) {
    Counted* a = block.Make(1);
    if (!first) first = a;
    EXPECT_EQ(a, first);  // the same memory every run
    ASSERT_NE(block.Make(2), nullptr);
    ASSERT_NE(block.Make(3), nullptr);
    EXPECT_EQ(block.Make(4), nullptr);  // full: the caller makes it elsewhere
    EXPECT_TRUE(block.Holds(a));
    Counted outside(5);
    EXPECT_FALSE(block.Holds(&outside));
    EXPECT_EQ(Counted::live, 4);
    block.Reserve(100);  // ignored while a run lives
    EXPECT_EQ(block.GetCapacity(), 3u);
    block.Release();
    EXPECT_FALSE(block.InUse());
    EXPECT_FALSE(block.Holds(a));
  }
  EXPECT_EQ(Counted::live, 0);
  block.Reserve(100);
  EXPECT_EQ(block.GetCapacity(), 100u);
  block.Make(1);
  block.Release(10);
  EXPECT_EQ(block.GetCapacity(), 0u);
  block.Reserve(2);
  block.Make(7);
  // The destructor destroys a live run too.
}

}  // namespace
