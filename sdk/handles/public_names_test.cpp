// The library spells the public header's named values by their public
// names; the one it holds as a number of its own, the containers' default
// option word, agrees with the header.
#include <gtest/gtest.h>

#include "kestro_sdk.h"
#include "managers/decoder/passing.h"
#include "transport/hwl_container.h"
#include "transport/hwl_container_test_peer.h"

namespace {

class PlainContainer : public CHWLContainer<uint32_t, CDMPassing> {
 public:
  PlainContainer() : CHWLContainer("plain") {}
  void Notify(uint32_t, uint32_t) override {}
};

}  // namespace

// The default option word is the one a container carries until an
// event-data subscription sets another.
TEST(PublicNames, DefaultOptionWordIsTheContainersOwn) {
  PlainContainer container;
  EXPECT_EQ(CHWLContainerTestPeer::GetOption(container), VKR_EVENTDATA_OPTION_DEFAULT);
}
