/* The library's main job, through its C interface only: look for appliances
 * on the local network, connect to one by host, log in, follow its system
 * setup, open a live event-data handle and print every passing as it
 * arrives, until a number of them has been shown or a key is pressed.
 *
 *   kestro_demo [host [user [password [count]]]]
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kestro_sdk.h"

typedef struct {
  uint32_t state;
  int switched;
  uint32_t system_setup;
  int passings;
  int wanted;
} demo_t;

static void QBX_CALL on_appliance(qbx_sdk_t* sdk, uint32_t kind, const qbx_appliance_t* appliance, void* context) {
  (void)sdk;
  (void)context;
  printf("appliance %s: %s (%016llx)\n",
         kind == QBX_APPLIANCE_NEW ? "found" : kind == QBX_APPLIANCE_CHANGED ? "changed" : "lost", appliance->name,
         (unsigned long long)appliance->id);
}

static void QBX_CALL on_state(vkr_handle_t* handle, uint32_t state, void* context) {
  static const char* const names[] = {"initial", "trying to connect", "connect failed", "trying to authenticate",
                                      "authentication failed", "streaming", "stopped streaming", "auto-reconnect",
                                      "disconnect forced", "disconnect forced by server"};
  (void)handle;
  ((demo_t*)context)->state = state;
  printf("connection state %u: %s\n", state, state < 10 ? names[state] : "?");
}

static void QBX_CALL on_switched(vkr_handle_t* handle, uint32_t system_setup, void* context) {
  demo_t* demo = (demo_t*)context;
  (void)handle;
  demo->switched = 1;
  demo->system_setup = system_setup;
  printf("following system setup %u\n", system_setup);
}

static void QBX_CALL on_passing(vkr_eventdata_t* events, uint32_t kind, const qbx_passing_t* const* passings,
                                uint32_t count, void* context) {
  demo_t* demo = (demo_t*)context;
  uint32_t i;
  (void)events;
  if (kind != VKR_KIND_ALLDATA && kind != VKR_KIND_INSERTED) return;
  for (i = 0; i < count && demo->passings < demo->wanted; ++i) {
    const qbx_passing_t* p = passings[i];
    char code[32], time[32];
    qbx_transponder_to_string(code, sizeof(code), p->transponderid, (p->flags >> 24) & 0xF);
    qbx_get_time_as_string(time, sizeof(time), p->timeofday, 0, 3);
    printf("passing %4d  transponder %-12s  time of day %s  loop %u\n", ++demo->passings, code, time, p->loopid);
  }
}

int main(int argc, char** argv) {
  const char* host = argc > 1 ? argv[1] : "127.0.0.1";
  const char* user = argc > 2 ? argv[2] : "demo";
  const char* password = argc > 3 ? argv[3] : "demo";
  demo_t demo;
  qbx_sdk_t* sdk;
  vkr_handle_t* client;
  vkr_eventdata_t* events = NULL;
  int round;
  memset(&demo, 0, sizeof(demo));
  demo.wanted = argc > 4 ? atoi(argv[4]) : 20;
  if (demo.wanted <= 0) demo.wanted = 20;

  sdk = qbx_sdk_alloc("kestro-demo", &demo);
  if (!sdk) {
    fprintf(stderr, "cannot create the library instance\n");
    return 1;
  }
  qbx_sdk_notify_appliance(sdk, &on_appliance);
  /* Discovery: appliances announced on the local network. */
  for (round = 0; round < 20; ++round) qbx_sdk_messagequeue_process(sdk, 1, 50000);
  printf("%u appliance(s) found on the local network\n", qbx_sdk_appliance_get_count(sdk));

  client = vkr_handle_alloc(sdk, &demo);
  vkr_notify_systemsetup_switched(vkr_notify_connectionstate(client, &on_state), &on_switched);
  if (!vkr_connect(client, host, user, password, 1)) {
    fprintf(stderr, "connect to %s refused\n", host);
    return 1;
  }
  /* Wait (bounded) for the login and the system setup the appliance runs. */
  for (round = 0; round < 300 && !(demo.state == VKR_CONNECTIONSTATE_STREAMING && demo.switched); ++round) {
    qbx_sdk_messagequeue_process(sdk, 1, 50000);
    if (demo.state == VKR_CONNECTIONSTATE_CONNECT_FAILED || demo.state == VKR_CONNECTIONSTATE_AUTHENTICATION_FAILED)
      break;
  }
  if (demo.state == VKR_CONNECTIONSTATE_STREAMING && demo.switched) {
    events = vkr_eventdata_handle_alloc_live(client, &demo);
    vkr_notify_passing(events, &on_passing);
    vkr_eventdata_subscribe(events, VKR_EVENTDATA_PASSING, VKR_EVENTDATA_OPTION_DEFAULT, 0);
    printf("live passings (press a key to stop):\n");
    while (demo.passings < demo.wanted && !qbx_kbhit()) qbx_sdk_messagequeue_process(sdk, 1, 100000);
    if (qbx_kbhit()) qbx_getch();
  } else {
    fprintf(stderr, "no streaming connection to %s\n", host);
  }
  printf("%d passing(s) shown\n", demo.passings);
  vkr_disconnect(client);
  for (round = 0; round < 20 && demo.state != VKR_CONNECTIONSTATE_INITIAL; ++round)
    qbx_sdk_messagequeue_process(sdk, 1, 50000);
  if (events) vkr_eventdata_handle_dealloc(client, events);
  vkr_handle_dealloc(sdk, client);
  qbx_sdk_dealloc(sdk);
  return demo.passings == demo.wanted ? 0 : 1;
}
