// The shape that every manager comm and event-data object shares with its
// observers, written once:
//
//   CObserverSubject<TObserver>  what an observer attaches to: add and remove;
//   CObserverLink<TObserver>     the observer's subject field with Attach,
//                                Detach and ForgetSubject (a CRTP base: the
//                                observer interface derives from it and
//                                detaches in its own destructor);
//   CObserverPlaces<TObserver>   the subject's fixed array of observer places.
//
//   CReportTarget<TObserver>    where a container's reports go: an optional
//                                owner that hears each report first (its own
//                                bookkeeping), then the subject's places.
//
// Places: adding an observer that already holds a place, or adding to a full
// array, is refused; otherwise it takes the first empty place in index order.
// Notifications go to the occupied places in index order. An observer may
// remove itself (or another) during a notification: the walk reads each
// place as it reaches it. The array owns no observer.
//
// Application thread only, like the comms; no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

template <typename TObserver>
class CObserverSubject {
 public:
  virtual ~CObserverSubject() = default;
  virtual bool AddObserver(TObserver* observer) = 0;
  virtual bool RemoveObserver(TObserver* observer) = 0;
};

template <typename TObserver>
class CObserverLink {
 public:
  using Subject = CObserverSubject<TObserver>;

  CObserverLink(const CObserverLink&) = delete;
  CObserverLink& operator=(const CObserverLink&) = delete;

  Subject* GetSubject() const { return subject_; }

  // Only without a subject: stores it and asks it for a place (the answer
  // is not examined, as the subject may replay its data from inside).
  void Attach(Subject* subject) {
    if (subject_ || !subject) return;
    subject_ = subject;
    subject->AddObserver(Self());
  }
  // Only for the current subject: clears the field and gives up the place.
  void Detach(Subject* subject) {
    if (!subject || subject != subject_) return;
    subject_ = nullptr;
    subject->RemoveObserver(Self());
  }
  // A subject that goes away clears the field without being called back.
  void ForgetSubject(Subject* subject) {
    if (subject == subject_) subject_ = nullptr;
  }

 protected:
  CObserverLink() = default;
  // The observer interface's destructor calls Detach (GetSubject()): here
  // the derived object is already gone.
  ~CObserverLink() = default;

 private:
  TObserver* Self() { return static_cast<TObserver*>(this); }

  Subject* subject_ = nullptr;
};

template <typename TObserver>
class CObserverPlaces {
 public:
  explicit CObserverPlaces(int32_t count) : places_(count > 0 ? static_cast<size_t>(count) : 0, nullptr) {}
  CObserverPlaces(const CObserverPlaces&) = delete;
  CObserverPlaces& operator=(const CObserverPlaces&) = delete;

  bool Holds(const TObserver* observer) const {
    for (TObserver* place : places_)
      if (place && place == observer) return true;
    return false;
  }

  // The first empty place; false for null, a duplicate or a full array.
  bool Add(TObserver* observer) {
    if (!observer || Holds(observer)) return false;
    for (TObserver*& place : places_) {
      if (!place) {
        place = observer;
        return true;
      }
    }
    return false;
  }

  bool Remove(TObserver* observer) {
    if (!observer) return false;
    for (TObserver*& place : places_) {
      if (place == observer) {
        place = nullptr;
        return true;
      }
    }
    return false;
  }

  // fn (observer) for every occupied place, in index order.
  template <typename Fn>
  void ForEach(Fn&& fn) {
    for (size_t i = 0; i < places_.size(); ++i)
      if (TObserver* observer = places_[i]) fn(observer);
  }

  // The subject's destructor: every observer still attached forgets it.
  void ReleaseAll(CObserverSubject<TObserver>* subject) {
    for (TObserver*& place : places_) {
      if (place) place->ForgetSubject(subject);
      place = nullptr;
    }
  }

 private:
  friend class CObserverPlacesTestPeer;  // observer_test_peer.h
  std::vector<TObserver*> places_;
};

// A container reports to its subject's observers itself, without a relay in
// between: Report calls the operation on the owner (when set), then on every
// observer of the places. ReportUntil stops as soon as stop() turns true
// after a call, so that a list whose objects an observer freed (by resetting
// the container from inside its callback) reaches no one after it.
template <typename TObserver>
class CReportTarget {
 public:
  // Only an owner: the shape of a container used alone (tests, tools).
  CReportTarget(TObserver* owner = nullptr) : owner_(owner) {}  // NOLINT: implicit by design
  // The subject's places, with an optional owner heard first.
  CReportTarget(CObserverPlaces<TObserver>* places, TObserver* owner = nullptr) : owner_(owner), places_(places) {}

  TObserver* GetOwner() const { return owner_; }
  bool IsEmpty() const { return !owner_ && !places_; }

  template <typename... Params, typename... Args>
  void Report(void (TObserver::*operation)(Params...), Args&&... args) const {
    if (owner_) (owner_->*operation)(args...);
    if (places_) places_->ForEach([&](TObserver* observer) { (observer->*operation)(args...); });
  }

  template <typename Stop, typename... Params, typename... Args>
  void ReportUntil(Stop&& stop, void (TObserver::*operation)(Params...), Args&&... args) const {
    if (owner_) {
      (owner_->*operation)(args...);
      if (stop()) return;
    }
    if (!places_) return;
    bool stopped = false;
    places_->ForEach([&](TObserver* observer) {
      if (stopped) return;
      (observer->*operation)(args...);
      stopped = stop();
    });
  }

 private:
  TObserver* owner_ = nullptr;
  CObserverPlaces<TObserver>* places_ = nullptr;
};
