// CCallOuts: the application callbacks of one handle object (instance,
// client or event-data handle) in progress. Every callback runs inside Run,
// so that the handle knows it is inside one of its own notifications,
// whatever set the notification off (a routed message, a reset by a comm, a
// replay to a new observer, the answer to a commit) and whether or not the
// pump runs: freeing the handle then is the application's programming error
// and aborts, and so the handle, and the instance, outlive every call out.
// The instance is told too (it may be null: a handle made without one).
//
// Application thread only.
#pragma once

#include <cstdint>

#include "sdk/kestro_client_sdk.h"

class CCallOuts {
 public:
  explicit CCallOuts(CKestroClientSDK* sdk) : sdk_(sdk) {}
  CCallOuts(const CCallOuts&) = delete;
  CCallOuts& operator=(const CCallOuts&) = delete;

  bool IsActive() const { return depth_ > 0; }

  // Calls fn (the application's callback) as one of the handle's
  // notifications.
  template <typename Fn>
  void Run(Fn&& fn) {
    Scope scope(*this);
    fn();
  }

 private:
  class Scope {
   public:
    explicit Scope(CCallOuts& owner) : owner_(owner) {
      ++owner_.depth_;
      if (owner_.sdk_) owner_.sdk_->EnterNotification();
    }
    ~Scope() {
      if (owner_.sdk_) owner_.sdk_->LeaveNotification();
      --owner_.depth_;
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    CCallOuts& owner_;
  };

  CKestroClientSDK* sdk_;
  int32_t depth_ = 0;
};
