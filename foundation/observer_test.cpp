/*
 * Checks attaching, detaching and notifying through a small observer and subject built on the
 * templates. Ticker counts the AddObserver and RemoveObserver calls before passing them to its
 * places, and Watcher records the numbers it hears, so the tests can tell a call that reached the
 * subject from one that CObserverLink stopped. Tick walks the places in index order.
 */
#include "foundation/observer.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/observer_test_peer.h"

namespace {

class Watcher : public CObserverLink<Watcher> {
 public:
  virtual ~Watcher() { Detach(GetSubject()); }
  virtual void OnTick(int n) { ticks.push_back(n); }
  std::vector<int> ticks;
};

class Ticker : public CObserverSubject<Watcher> {
 public:
  explicit Ticker(int32_t places) : places_(places) {}
  ~Ticker() override { places_.ReleaseAll(this); }
  bool AddObserver(Watcher* w) override {
    ++adds;
    return places_.Add(w);
  }
  bool RemoveObserver(Watcher* w) override {
    ++removes;
    return places_.Remove(w);
  }
  void Tick(int n) {
    places_.ForEach([n](Watcher* w) { w->OnTick(n); });
  }
  CObserverPlaces<Watcher>& Places() { return places_; }
  int adds = 0, removes = 0;

 private:
  CObserverPlaces<Watcher> places_;
};

TEST(ObserverPlaces, FullArrayRefusesUntilAPlaceIsFreed) {
  Ticker ticker(16);
  std::vector<Watcher> watchers(18);
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(ticker.Places().Add(&watchers[i])) << i;
  EXPECT_FALSE(ticker.Places().Add(&watchers[16]));
  EXPECT_FALSE(ticker.Places().Add(&watchers[3]));  // a duplicate
  EXPECT_FALSE(ticker.Places().Add(nullptr));
  EXPECT_TRUE(ticker.Places().Remove(&watchers[5]));
  EXPECT_FALSE(ticker.Places().Remove(&watchers[5]));
  EXPECT_TRUE(ticker.Places().Add(&watchers[16]));
  EXPECT_FALSE(ticker.Places().Add(&watchers[17]));
  EXPECT_EQ(CObserverPlacesTestPeer::GetObserverCount(ticker.Places()), 16u);
  // Notifications go in place order: the newcomer sits in the freed place 5.
  std::vector<Watcher*> order;
  ticker.Places().ForEach([&](Watcher* w) { order.push_back(w); });
  EXPECT_EQ(order[5], &watchers[16]);
  EXPECT_EQ(order[6], &watchers[6]);
  // These watchers were added to the places without Attach, so they have no subject and their
  // destructors free no place. They are destroyed before ticker, whose ReleaseAll would then call
  // ForgetSubject on dead objects if the places were not emptied here.
  for (auto& w : watchers) ticker.Places().Remove(&w);
}

TEST(ObserverLink, AttachDetachAndDestruction) {
  Ticker ticker(2);
  {
    Watcher a;
    a.Attach(&ticker);
    EXPECT_EQ(a.GetSubject(), &ticker);
    a.Attach(&ticker);  // already attached: nothing
    EXPECT_EQ(ticker.adds, 1);
    ticker.Tick(1);
    EXPECT_EQ(a.ticks, (std::vector<int>{1}));
    Ticker other(1);
    a.Detach(&other);  // not its subject: nothing
    EXPECT_EQ(a.GetSubject(), &ticker);
    EXPECT_EQ(ticker.removes, 0);
  }
  // The destructor detached it.
  EXPECT_EQ(ticker.removes, 1);
  EXPECT_EQ(CObserverPlacesTestPeer::GetObserverCount(ticker.Places()), 0u);
}

TEST(ObserverLink, SubjectDestructionClearsTheField) {
  Watcher a;
  {
    Ticker ticker(1);
    // The watcher outlives its subject here, so ~Watcher later finds null and Detach returns at
    // once.
    a.Attach(&ticker);
  }
  EXPECT_EQ(a.GetSubject(), nullptr);
}

TEST(ObserverPlaces, ObserverMayLeaveDuringANotification) {
  class Leaver : public Watcher {
   public:
    void OnTick(int n) override {
      Watcher::OnTick(n);
      // Place 0 becomes null while ForEach stands on it; the array keeps its size and order, so
      // the walk goes on to stays in place 1 during the same tick.
      Detach(GetSubject());
    }
  };
  Ticker ticker(3);
  Leaver leaver;
  Watcher stays;
  leaver.Attach(&ticker);
  stays.Attach(&ticker);
  ticker.Tick(1);
  ticker.Tick(2);
  EXPECT_EQ(leaver.ticks, (std::vector<int>{1}));
  EXPECT_EQ(stays.ticks, (std::vector<int>{1, 2}));
}

}  // namespace
