/* The library's main job, through its C interface only: look for appliances
 * on the local network, connect to one by host, log in, follow its system
 * setup, open a live event-data handle and print every passing as it
 * arrives, until a number of them has been shown, a key is pressed or
 * Ctrl-C. Either way it disconnects, says how many passings it showed and
 * exits 0; it exits 1 when no streaming connection came about.
 *
 *   kestro_demo [-v] [host [user [password [count]]]]
 *   -v  the library's trace lines on standard error
 */
#define _POSIX_C_SOURCE 200809L
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "kestro_sdk.h"

typedef struct {
  uint32_t state;
  int switched;
  uint32_t system_setup;
  int passings;
  int wanted;
} demo_t;

/* Ctrl-C and SIGTERM are blocked in every thread, the library's included,
 * and taken here: no library thread has a wait cut short by them. */
static sigset_t stop_signals;
static int interrupted = 0;

static void block_stop_signals(void) {
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, NULL);
}

/* A key press or Ctrl-C ends the demo; the key is read, not left for the shell. */
static int stop_asked(void) {
  const struct timespec now = {0, 0};
  if (sigtimedwait(&stop_signals, NULL, &now) > 0) interrupted = 1;
  if (qbx_kbhit()) {
    qbx_getch();
    interrupted = 1;
  }
  return interrupted;
}

/* Keys are taken one at a time and not echoed while the demo runs. */
static struct termios saved_terminal;
static int terminal_changed = 0;

static void quiet_keys(void) {
  struct termios quiet;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return;
  quiet = saved_terminal;
  quiet.c_lflag &= (tcflag_t) ~(ICANON | ECHO);
  quiet.c_cc[VMIN] = 1;
  quiet.c_cc[VTIME] = 0;
  terminal_changed = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
}

static void restore_keys(void) {
  if (terminal_changed) tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
  terminal_changed = 0;
}

static void QBX_CALL on_appliance(qbx_sdk_t* sdk, uint32_t kind, const qbx_appliance_t* appliance, void* context) {
  (void)sdk;
  (void)context;
  printf("appliance %s: %s (%016llx)\n",
         kind == QBX_APPLIANCE_NEW       ? "found"
         : kind == QBX_APPLIANCE_CHANGED ? "changed"
                                         : "lost",
         appliance->name, (unsigned long long)appliance->id);
}

static void QBX_CALL on_state(vkr_handle_t* handle, uint32_t state, void* context) {
  static const char* const names[] = {
      "initial",   "trying to connect", "connect failed", "trying to authenticate", "authentication failed",
      "streaming", "stopped streaming", "auto-reconnect", "disconnect forced",      "disconnect forced by server"};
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
  const char* host = "127.0.0.1";
  const char* user = "demo";
  const char* password = "demo";
  demo_t demo;
  qbx_sdk_t* sdk;
  vkr_handle_t* client;
  vkr_eventdata_t* events = NULL;
  int round, verbose = 0, streamed;

  setvbuf(stdout, NULL, _IOLBF, 0);
  block_stop_signals();

  if (argc > 1 && strcmp(argv[1], "-v") == 0) {
    verbose = 1;
    --argc;
    ++argv;
  }
  memset(&demo, 0, sizeof(demo));
  if (argc > 1) host = argv[1];
  if (argc > 2) user = argv[2];
  if (argc > 3) password = argv[3];
  demo.wanted = argc > 4 ? atoi(argv[4]) : 20;
  if (demo.wanted <= 0) demo.wanted = 20;

  sdk = qbx_sdk_alloc("kestro-demo", &demo);
  if (!sdk) {
    fprintf(stderr, "cannot create the library instance\n");
    return 1;
  }
  if (verbose) qbx_sdk_redirect_to_stderr(sdk, 1);
  quiet_keys();
  qbx_sdk_notify_appliance(sdk, &on_appliance);
  /* Discovery: appliances announced on the local network. */
  for (round = 0; round < 20 && !stop_asked(); ++round) qbx_sdk_messagequeue_process(sdk, 1, 50000);
  printf("%u appliance(s) found on the local network%s\n", qbx_sdk_appliance_get_count(sdk),
         verbose ? "" : " (-v shows the library's trace lines)");

  client = vkr_handle_alloc(sdk, &demo);
  vkr_notify_systemsetup_switched(vkr_notify_connectionstate(client, &on_state), &on_switched);
  if (!interrupted && !vkr_connect(client, host, user, password, 1)) fprintf(stderr, "connect to %s refused\n", host);
  /* Wait (bounded) for the login and the system setup the appliance runs. */
  for (round = 0; round < 300 && !(demo.state == VKR_CONNECTIONSTATE_STREAMING && demo.switched) && !stop_asked();
       ++round) {
    qbx_sdk_messagequeue_process(sdk, 1, 50000);
    if (demo.state == VKR_CONNECTIONSTATE_CONNECT_FAILED || demo.state == VKR_CONNECTIONSTATE_AUTHENTICATION_FAILED)
      break;
  }
  streamed = demo.state == VKR_CONNECTIONSTATE_STREAMING && demo.switched;
  if (streamed) {
    events = vkr_eventdata_handle_alloc_live(client, &demo);
    vkr_notify_passing(events, &on_passing);
    vkr_eventdata_subscribe(events, VKR_EVENTDATA_PASSING, VKR_EVENTDATA_OPTION_DEFAULT, 0);
    printf("live passings (press a key or Ctrl-C to stop):\n");
    while (demo.passings < demo.wanted && !stop_asked()) qbx_sdk_messagequeue_process(sdk, 1, 100000);
  } else if (!interrupted) {
    fprintf(stderr, "no streaming connection to %s\n", host);
  }
  printf("%d passing(s) shown\n", demo.passings);
  vkr_disconnect(client);
  for (round = 0; round < 40 && demo.state != VKR_CONNECTIONSTATE_INITIAL; ++round)
    qbx_sdk_messagequeue_process(sdk, 1, 50000);
  if (events) vkr_eventdata_handle_dealloc(client, events);
  vkr_handle_dealloc(sdk, client);
  qbx_sdk_dealloc(sdk);
  restore_keys();
  return streamed || interrupted ? 0 : 1;
}
