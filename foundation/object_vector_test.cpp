#include "foundation/object_vector.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/modify_vector.h"
#include "foundation/object_map.h"

namespace {

// Counts its deletions, so that ownership is visible.
struct Item {
  explicit Item(int v, int* deleted = nullptr) : value(v), deleted_(deleted) {}
  virtual ~Item() {
    if (deleted_) ++*deleted_;
  }
  int value;
  int* deleted_;
};

TEST(ObjectVector, CursorWalks) {
  Item a(1), b(2), c(3), stranger(9);
  CObjectVector<Item> v;
  EXPECT_EQ(v.GetNext(), nullptr);  // no cursor yet
  EXPECT_EQ(v.GetHead(), nullptr);
  EXPECT_EQ(v.GetTail(), nullptr);
  v.Add(&a);
  v.Add(&b);
  v.Add(&c);
  EXPECT_EQ(v.GetNext(), nullptr);  // adding does not place a cursor
  EXPECT_EQ(v.GetHead(), &a);
  EXPECT_EQ(v.GetNext(), &b);
  EXPECT_EQ(v.GetNext(), &c);
  EXPECT_EQ(v.GetNext(), nullptr);
  EXPECT_EQ(v.GetNext(), nullptr);  // stays at the end
  EXPECT_EQ(v.GetPrevious(), &c);   // from the end: the last one
  EXPECT_EQ(v.GetPrevious(), &b);
  EXPECT_EQ(v.GetPrevious(), &a);
  EXPECT_EQ(v.GetPrevious(), nullptr);  // on the first: null, cursor stays
  EXPECT_EQ(v.GetNext(), &b);
  EXPECT_EQ(v.GetTail(), &c);
  EXPECT_EQ(v.GetNext(&a), &b);  // from a start object
  EXPECT_EQ(v.GetPrevious(&c), &b);
  EXPECT_EQ(v.GetNext(&stranger), nullptr);  // absent: cursor to the end
  EXPECT_EQ(v.GetNext(), nullptr);
  EXPECT_EQ(v.GetPrevious(), &c);
  EXPECT_EQ(v.GetPrevious(&stranger), nullptr);
  EXPECT_EQ(v.GetAt(1), &b);
  EXPECT_EQ(v.GetNext(), &c);
  EXPECT_EQ(v.GetAt(3), nullptr);   // index equal to the count
  EXPECT_EQ(v.GetNext(), nullptr);  // the failed GetAt left the cursor
}

TEST(ObjectVector, RemovingKeepsTheCursorNumber) {
  Item a(1), b(2), c(3);
  CObjectVector<Item> v;
  v.Add(&a);
  v.Add(&b);
  v.Add(&c);
  v.GetAt(1);
  EXPECT_TRUE(v.Remove(&b));  // cursor 1 now stands on c
  EXPECT_EQ(v.GetPrevious(), &a);
  v.GetTail();                // cursor 1 (c)
  EXPECT_TRUE(v.Remove(&a));  // cursor 1 is now the end
  EXPECT_EQ(v.GetNext(), nullptr);
  EXPECT_EQ(v.GetPrevious(), &c);
  v.GetAt(0);
  v.Add(&a);
  v.GetTail();  // cursor 1
  EXPECT_TRUE(v.Remove(&c));
  EXPECT_TRUE(v.Remove(&a));  // cursor 1 is past the count now: none
  EXPECT_EQ(v.GetPrevious(), nullptr);
  EXPECT_FALSE(v.Remove(&a));
}

TEST(ObjectVector, AddUniqueAppendAndCopies) {
  Item a(1), b(2);
  CObjectVector<Item> v;
  EXPECT_TRUE(v.Add(&a, true));
  EXPECT_FALSE(v.Add(&a, true));
  EXPECT_TRUE(v.Add(&a));  // without unique, duplicates are allowed
  v.Add(&b);
  EXPECT_EQ(v.GetCount(), 3u);
  v.GetAt(1);
  CObjectVector<Item> copy(v);
  EXPECT_EQ(copy.GetCount(), 3u);
  EXPECT_EQ(copy.GetNext(), nullptr);  // a copy starts without a cursor
  EXPECT_EQ(copy.GetHead(), &a);
  CObjectVector<Item> assigned;
  assigned.Add(&b);
  assigned.GetHead();
  assigned = v;
  EXPECT_EQ(assigned.GetNext(), nullptr);
  assigned.Append(assigned);
  EXPECT_EQ(assigned.GetCount(), 6u);
  EXPECT_TRUE(v.Remove(&a));  // the first equal one
  EXPECT_EQ(v.GetHead(), &a);
  v.RemoveAll();
  EXPECT_EQ(v.GetCount(), 0u);
  EXPECT_EQ(v.GetNext(), nullptr);
}

TEST(ObjectVector, DeleteAllDeletesNonNullElementsOnly) {
  int deleted = 0;
  CObjectVector<Item> v;
  v.Reserve(4);
  v.Add(new Item(1, &deleted));
  v.Add(nullptr);
  v.Add(new Item(2, &deleted));
  v.GetHead();
  v.DeleteAll();
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(v.GetCount(), 0u);
  EXPECT_EQ(v.GetNext(), nullptr);
  Item kept(3, &deleted);
  {
    CObjectVector<Item> w;
    w.Add(&kept);
  }
  EXPECT_EQ(deleted, 2);  // a vector owns nothing
}

TEST(ObjectMap, OrderCursorAndOwnership) {
  int deleted = 0;
  CObjectMap<int64_t, Item> signed_map;
  signed_map.SetAt(5, new Item(5, &deleted));
  signed_map.SetAt(-7, new Item(-7, &deleted));
  signed_map.SetAt(0, new Item(0, &deleted));
  std::vector<int> order;
  for (Item* it = signed_map.GetHead(); it; it = signed_map.GetNext()) order.push_back(it->value);
  EXPECT_EQ(order, (std::vector<int>{-7, 0, 5}));  // negative keys first
  EXPECT_EQ(signed_map.GetNext(), nullptr);        // at the end it stays there

  CObjectMap<uint32_t, Item> unsigned_map;
  Item big(1), small(2), again(3);
  unsigned_map.SetAt(0xFFFFFFFFu, &big);
  unsigned_map.SetAt(1, &small);
  EXPECT_EQ(unsigned_map.GetHead(), &small);
  EXPECT_EQ(unsigned_map.GetNext(), &big);
  unsigned_map.SetAt(1, &again);  // replaced, not deleted
  EXPECT_EQ(unsigned_map.GetCount(), 2u);
  EXPECT_EQ(unsigned_map.Find(1), &again);
  EXPECT_EQ(unsigned_map.Find(2), nullptr);
  unsigned_map.GetHead();
  EXPECT_TRUE(unsigned_map.Remove(1));  // removing the cursor's entry clears it
  EXPECT_EQ(unsigned_map.GetNext(), nullptr);
  EXPECT_FALSE(unsigned_map.Remove(1));
  CObjectMap<uint32_t, Item> copy(unsigned_map);
  EXPECT_EQ(copy.GetNext(), nullptr);
  EXPECT_EQ(copy.GetHead(), &big);
  unsigned_map.RemoveAll();
  EXPECT_EQ(unsigned_map.GetHead(), nullptr);

  EXPECT_TRUE(signed_map.DeleteKey(0));
  EXPECT_EQ(deleted, 1);
  EXPECT_FALSE(signed_map.DeleteKey(0));
  signed_map.SetAt(9, nullptr);
  signed_map.DeleteAll();
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(signed_map.GetCount(), 0u);
}

// The map's entries live in its own pool: through growth, removals in any
// order, emptying and reuse, copies and assignments the map holds exactly
// what was put in, and a copy never shares its source's entries (the
// sanitizers watch the pool's free nodes).
TEST(ObjectMap, EntriesInTheMapsOwnPool) {
  std::vector<Item> items;
  for (int i = 0; i < 3000; ++i) items.emplace_back(i);
  auto contents = [](CObjectMap<uint32_t, Item>& map) {
    std::vector<int> values;
    for (Item* it = map.GetHead(); it; it = map.GetNext()) values.push_back(it->value);
    return values;
  };
  std::unique_ptr<CObjectMap<uint32_t, Item>> map(new CObjectMap<uint32_t, Item>);
  for (int round = 0; round < 2; ++round) {
    for (uint32_t k = 0; k < 3000; ++k) map->SetAt(k * 7 % 3000, &items[k * 7 % 3000]);
    // Every third removed, then half of them back.
    for (uint32_t k = 0; k < 3000; k += 3) EXPECT_TRUE(map->Remove(k));
    for (uint32_t k = 0; k < 3000; k += 6) map->SetAt(k, &items[k]);
    std::vector<int> expected;
    for (int k = 0; k < 3000; ++k)
      if (k % 3 != 0 || k % 6 == 0) expected.push_back(k);
    EXPECT_EQ(contents(*map), expected);
    EXPECT_EQ(map->GetCount(), expected.size());
    CObjectMap<uint32_t, Item> copy(*map);
    CObjectMap<uint32_t, Item> assigned;
    assigned.SetAt(99999, &items[0]);
    assigned = *map;
    map.reset(new CObjectMap<uint32_t, Item>);  // the source and its pool go
    EXPECT_EQ(contents(copy), expected);
    EXPECT_EQ(contents(assigned), expected);
    copy.RemoveAll();
    EXPECT_EQ(assigned.Find(1), &items[1]);
    EXPECT_EQ(assigned.Find(3), nullptr);
  }
}

// A minimal editable copy: a copy of an Item and a handle to its "record".
struct ModifyItem : Item {
  ModifyItem() : Item(-1) {}
  explicit ModifyItem(const Item& other) : Item(other.value) {}
  ~ModifyItem() override { ++destroyed; }
  int GetId() const { return value; }
  const void* GetModifyHandle() const { return &value; }
  static int destroyed;
};
int ModifyItem::destroyed = 0;

TEST(ModifyVector, ListsFindsAndOwnership) {
  ModifyItem::destroyed = 0;
  Item a(10), b(20);
  {
    CModifyVector<Item, ModifyItem> edits;
    ModifyItem* fresh = edits.AddInsert(nullptr);
    EXPECT_EQ(fresh->GetId(), -1);  // a default copy: id all ones
    ModifyItem* inserted = edits.AddInsert(&a);
    ModifyItem* updated = edits.AddUpdate(&a);
    ModifyItem* updated_again = edits.AddUpdate(&b);
    ModifyItem* deleted = edits.AddDelete(&b);
    EXPECT_EQ(edits.GetInsertCount(), 2u);
    EXPECT_EQ(edits.GetUpdateCount(), 2u);
    EXPECT_EQ(edits.GetDeleteCount(), 1u);
    EXPECT_EQ(edits.FindById(10), inserted);  // inserts only
    EXPECT_EQ(edits.FindById(20), nullptr);
    EXPECT_EQ(edits.FindModify(updated->GetModifyHandle()), updated);  // updates first
    EXPECT_EQ(edits.FindModify(inserted->GetModifyHandle()), inserted);
    EXPECT_EQ(edits.FindModify(deleted->GetModifyHandle()), nullptr);  // deletes are not searched
    EXPECT_EQ(edits.FindModify(nullptr), nullptr);
    EXPECT_EQ(edits.GetUpdateHead(), updated);
    EXPECT_EQ(edits.GetUpdateNext(), updated_again);
    EXPECT_EQ(edits.GetUpdateNext(), nullptr);
    EXPECT_EQ(edits.GetInsertHead(), fresh);
    EXPECT_EQ(edits.GetInsertNext(), inserted);
    EXPECT_EQ(edits.GetDeleteHead(), deleted);
    EXPECT_EQ(edits.GetDeleteNext(), nullptr);
    edits.Clear();
    EXPECT_EQ(ModifyItem::destroyed, 5);
    EXPECT_EQ(edits.GetInsertCount() + edits.GetUpdateCount() + edits.GetDeleteCount(), 0u);
    edits.AddDelete(&a);
  }
  EXPECT_EQ(ModifyItem::destroyed, 6);  // the destructor deletes what is pending
}

}  // namespace
