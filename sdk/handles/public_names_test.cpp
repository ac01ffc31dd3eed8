// The named values of the public header are the values the library uses:
// a renumbering on either side stops the build here.
#include <gtest/gtest.h>

#include "managers/decoder/passing.h"
#include "sdk/handles/event_data_observer.h"
#include "sdk/include/kestro_sdk.h"
#include "transport/hwl_container.h"
#include "transport/hwl_container_test_peer.h"
#include "transport/stream_client.h"

namespace {

static_assert(VKR_CONNECTIONSTATE_INITIAL == kStateInitial, "state 0");
static_assert(VKR_CONNECTIONSTATE_TRYING_TO_CONNECT == kStateTryingToConnect, "state 1");
static_assert(VKR_CONNECTIONSTATE_CONNECT_FAILED == kStateConnectFailed, "state 2");
static_assert(VKR_CONNECTIONSTATE_TRYING_TO_AUTHENTICATE == kStateTryingToAuthenticate, "state 3");
static_assert(VKR_CONNECTIONSTATE_AUTHENTICATION_FAILED == kStateAuthenticationFailed, "state 4");
static_assert(VKR_CONNECTIONSTATE_STREAMING == kStateStreaming, "state 5");
static_assert(VKR_CONNECTIONSTATE_STOPPED_STREAMING == kStateStoppedStreaming, "state 6");
static_assert(VKR_CONNECTIONSTATE_AUTO_RECONNECT == kStateAutoReconnect, "state 7");
static_assert(VKR_CONNECTIONSTATE_DISCONNECT_FORCED == kStateDisconnectForced, "state 8");
static_assert(VKR_CONNECTIONSTATE_DISCONNECT_FORCED_BY_SERVER == kStateDisconnectForcedByServer, "state 9");

static_assert(VKR_KIND_ALLDATA == kChangeAllData, "kind 0");
static_assert(VKR_KIND_INSERTED == kChangeInserted, "kind 1");
static_assert(VKR_KIND_UPDATED == kChangeUpdated, "kind 2");
static_assert(VKR_KIND_DELETED == kChangeDeleted, "kind 3");
static_assert(VKR_KIND_CLEARED == kChangeCleared, "kind 4");

using Events = CVKREventDataObserver;
static_assert(VKR_EVENTDATA_AUXEVENT == Events::kCodeAuxEvents, "code 0");
static_assert(VKR_EVENTDATA_AUXSTATUS_CURRENT == Events::kCodeCurrentAuxStatuses, "code 1");
static_assert(VKR_EVENTDATA_DECODERSTATUS_CURRENT == Events::kCodeCurrentDecoderStatuses, "code 2");
static_assert(VKR_EVENTDATA_LOOPSTATUS_CURRENT == Events::kCodeCurrentLoopStatuses, "code 3");
static_assert(VKR_EVENTDATA_PASSING == Events::kCodePassings, "code 4");
static_assert(VKR_EVENTDATA_PASSINGFIRSTCONTACT == Events::kCodeFirstContacts, "code 5");
static_assert(VKR_EVENTDATA_TRANSPONDERSTATUS_CURRENT == Events::kCodeCurrentTransponderStatuses, "code 6");
static_assert(VKR_EVENTDATA_TWOWAYMESSAGE == Events::kCodeTwoWayMessages, "code 7");
static_assert(VKR_EVENTDATA_BEACONDOWNLOADSTATUS == Events::kCodeBeaconDownloadStatuses, "code 9");
static_assert(VKR_EVENTDATA_BEACONDOWNLOADTRIGGER == Events::kCodeBeaconDownloadTriggers, "code 10");
static_assert(VKR_EVENTDATA_DRIVERINFO == Events::kCodeDriverInfos, "code 12");
static_assert(VKR_EVENTDATA_MANUALEVENT == Events::kCodeManualEvents, "code 13");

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
