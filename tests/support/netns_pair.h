// NetnsPair: two network namespaces made for one test and linked by a veth
// pair, for tests that need a real link between the library and the fake
// appliance (a link that can be taken down: a dead peer) or many appliance
// addresses at the fixed port. The calling thread moves into the near
// namespace, so the library's threads, made on it afterwards, live there;
// the fake appliance is started inside InFar and listens in the far
// namespace at FarAddress(i). Nothing of the machine's own network is
// touched, and traffic never leaves the two namespaces: both, with the link,
// go when the object and whatever runs in them are gone.
//
// Needs root and the ip tool; without them ok() is false and why() says so,
// for a clean skip. Destroy it after the library instance and the fake
// appliance. Made, used and destroyed on one thread (the test's).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace fake {

class NetnsPair {
 public:
  // At most 250 far addresses.
  explicit NetnsPair(size_t far_addresses = 1);
  ~NetnsPair();
  NetnsPair(const NetnsPair&) = delete;
  NetnsPair& operator=(const NetnsPair&) = delete;

  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }

  std::string NearAddress() const { return "10.23.0.1"; }
  std::string FarAddress(size_t i) const;
  std::vector<std::string> FarAddresses() const;

  // Runs fn with this thread in the far namespace: processes it starts
  // (the fake appliance) live there.
  template <typename Fn>
  auto InFar(Fn fn) -> decltype(fn()) {
    struct Back {
      NetnsPair* pair;
      ~Back() { pair->Enter(pair->near_); }
    } back{this};
    Enter(far_);
    return fn();
  }

  // The far end of the link down (nothing is acknowledged any more, as with
  // a pulled cable) or up again.
  bool SetLinkUp(bool up);

 private:
  bool Fail(const std::string& why);
  bool Enter(int ns);
  // Runs a command (no shell) in this thread's namespace, input on its
  // standard input; true when it exits 0.
  bool Run(const std::vector<std::string>& argv, const std::string& input = std::string());

  bool ok_ = false;
  std::string why_;
  size_t far_addresses_;
  int original_ = -1;
  int near_ = -1;
  int far_ = -1;
};

}  // namespace fake
