/* Live passings through the public C interface, in C: connect to the fake
 * appliance, log in, follow its system setup, open a live event-data handle,
 * subscribe passings, and check every value of every passing that arrives.
 * Bounded throughout; returns 0 when every check held. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "kestro_sdk.h"
#include "support/fake_appliance_c.h"

/* Sizes the copy arrays and sets how many passings are sent. The send loop works in steps of 25,
   so keep this a multiple of 25: with 60 it would send 75. */
#define PASSINGS 50

/* Shared context of the client handle and the event-data handle: the callbacks write it and main
   reads it between pumps. */
typedef struct {
  uint32_t state;
  int switched;
  int received;
  int failures;
  uint32_t ids[PASSINGS];
  qbx_passing_t copies[PASSINGS];
} seen_t;

static int failures = 0;
/* Counts a failed check and carries on, so one run reports several failures. The condition is
   evaluated once, which the n++ inside a later CHECK relies on. */
#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                              \
    }                                                                          \
  } while (0)

static void QBX_CALL on_state(vkr_handle_t* h, uint32_t state, void* context) {
  (void)h;
  ((seen_t*)context)->state = state;
}

static void QBX_CALL on_switched(vkr_handle_t* h, uint32_t id, void* context) {
  (void)h;
  (void)id;
  ((seen_t*)context)->switched = 1;
}

/* Copies the structs rather than keeping the pointers, so main can check them after the pump has
   returned. Passings beyond PASSINGS are dropped here; a surplus would show up in the count check
   at the end. */
static void QBX_CALL on_passing(vkr_eventdata_t* e, uint32_t kind, const qbx_passing_t* const* passings, uint32_t count,
                                void* context) {
  seen_t* seen = (seen_t*)context;
  uint32_t i;
  (void)e;
  if (kind != 1) return;
  for (i = 0; i < count && seen->received < PASSINGS; ++i) seen->copies[seen->received++] = *passings[i];
}

/* The monotonic clock keeps the deadlines unaffected when the wall clock is set. */
static double now_seconds(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + ts.tv_nsec / 1e9;
}

/* Pumps until the flag is set or the seconds have passed. */
static int pump_until(qbx_sdk_t* sdk, const int* flag, double seconds) {
  /* The deadline is looked at between pump calls, so the wait can overrun by the length of one
     call. A flag that is already set returns without pumping. */
  double end = now_seconds() + seconds;
  while (!*flag && now_seconds() < end) qbx_sdk_messagequeue_process(sdk, 1, 20000);
  return *flag;
}

int main(void) {
  char host[32], request[8192], text[32];
  int i, streaming = 0, all = 0;
  const int64_t base_utc = 1767225600000000LL; /* 2026-01-01 00:00:00 UTC */
  seen_t seen;
  fake_appliance* fake;
  qbx_sdk_t* sdk;
  vkr_handle_t* client;
  vkr_eventdata_t* events;
  size_t at;

  /* Must come before the handlers are attached: the wait relies on switched starting at 0, and the
     copy index on received starting at 0. */
  memset(&seen, 0, sizeof(seen));
  fake_appliance_unique_host(host, sizeof(host));
  fake = fake_appliance_start_on(host, 30709, "race:control:50", "appliance_manager,decoder_manager");
  if (!fake) return 1;
  sdk = qbx_sdk_alloc("live-passings-c", NULL);
  client = vkr_handle_alloc(sdk, &seen);
  vkr_notify_systemsetup_switched(vkr_notify_connectionstate(client, &on_state), &on_switched);
  CHECK(vkr_connect(client, host, "race", "control", 1));
  /* The result is ignored because the two checks below report a timeout. */
  pump_until(sdk, &seen.switched, 15.0);
  CHECK(seen.state == 5);
  CHECK(seen.switched);

  events = vkr_eventdata_handle_alloc_live(client, &seen);
  CHECK(events != NULL);
  /* A second allocation is expected to give the same handle back, which is why a single dealloc
     suffices at the end. */
  CHECK(vkr_eventdata_handle_alloc_live(client, NULL) == events);
  CHECK(vkr_eventdata_get_begintime(events) == INT64_MAX);
  CHECK(vkr_eventdata_get_appliance_handle(events) == client);
  CHECK(vkr_notify_passing(events, &on_passing) == events);
  CHECK(vkr_eventdata_subscribe(events, 4, 0xFFFFFFFFu, 1));
  /* The subscription reaches the appliance once the pump has sent it. */
  {
    double end = now_seconds() + 10.0;
    while (!streaming && now_seconds() < end) {
      qbx_sdk_messagequeue_process(sdk, 1, 20000);
      streaming = fake_appliance_frame_count(fake, 0x30032) > 0;
    }
  }
  CHECK(streaming);

  /* Fifty passings: transponders of two types, loops 1 to 3, UTC offsets of
   * -4 to +5 quarter hours, in two lists. */
  for (i = 0; i < PASSINGS; i += 25) {
    int j;
    /* at is the write position in request. An entry takes under 150 characters, so 25 fit in 8192;
       a larger batch must keep at below the buffer size, because sizeof(request) - at is unsigned. */
    at = (size_t)snprintf(request, sizeof(request),
                          "{\"cmd\":\"dm_send\",\"what\":\"inserted\",\"compress\":%s,\"passings\":[",
                          i ? "true" : "false");
    for (j = i; j < i + 25; ++j) {
      uint32_t type = j % 2 ? 6u : 1u;
      uint32_t transponder = type == 6 ? 0x6000000u + (uint32_t)j * 100017u : 1000u + (uint32_t)j;
      int32_t quarters = (j % 10) - 4;
      /* The mask keeps a negative offset from spilling into the type bits. For j = 3 the type is
         6, the transponder 100963347 and quarters -1, giving flags 0x06FF0000. */
      uint32_t flags = (type << 24) | (((uint32_t)quarters & 0xFFu) << 16);
      at +=
          (size_t)snprintf(request + at, sizeof(request) - at,
                           "%s{\"id\":%d,\"loopid\":%d,\"transponderid\":%u,\"flags\":%u,\"utctime\":%lld,\"hits\":%d,"
                           "\"strength\":%d}",
                           j > i ? "," : "", 100 + j, 1 + j % 3, transponder, flags,
                           (long long)(base_utc + (int64_t)j * 1234567), 5 + j, 1000 + j);
    }
    snprintf(request + at, sizeof(request) - at, "]}");
    CHECK(fake_appliance_command(fake, request, NULL, 0, 10000));
  }
  {
    double end = now_seconds() + 10.0;
    while (seen.received < PASSINGS && now_seconds() < end) qbx_sdk_messagequeue_process(sdk, 1, 20000);
  }
  CHECK(seen.received == PASSINGS);
  /* Relies on arrival in sending order: copy i is compared with the values computed for j = i.
     Looping to received keeps missing passings from being read as zeroed copies. */
  for (i = 0; i < seen.received; ++i) {
    const qbx_passing_t* p = &seen.copies[i];
    uint32_t type = i % 2 ? 6u : 1u;
    int32_t quarters = (i % 10) - 4;
    int64_t utc = base_utc + (int64_t)i * 1234567;
    CHECK(p->id == (uint32_t)(100 + i));
    CHECK(p->loopid == (uint32_t)(1 + i % 3));
    CHECK(p->transponderid == (type == 6 ? 0x6000000u + (uint32_t)i * 100017u : 1000u + (uint32_t)i));
    CHECK(((p->flags >> 24) & 0xF) == type);
    CHECK(p->utctime == utc);
    /* A quarter is 900 seconds, here in microseconds: i = 3 expects a time of day 900000000 below
       the UTC time. The cast comes first because 5 quarters would overflow 32 bits. */
    CHECK(p->timeofday == utc + (int64_t)quarters * 900 * 1000000);
    CHECK(p->hits == (uint32_t)(5 + i));
    CHECK(p->strength == 1000 + i);
    qbx_transponder_to_string(text, sizeof(text), p->transponderid, type);
    CHECK(strlen(text) > 0);
    if (type == 1) CHECK(atoi(text) == 1000 + i);
  }
  /* Cached (resend 1): the walk sees them in arrival order. */
  {
    const qbx_passing_t* p;
    int n = 0;
    for (p = vkr_passing_get_head(events); p; p = vkr_passing_get_next(events)) CHECK(p->id == (uint32_t)(100 + n++));
    CHECK(n == PASSINGS);
    CHECK(vkr_passing_get_count(events) == PASSINGS);
    CHECK(vkr_passing_find(events, 120) != NULL && vkr_passing_find(events, 120)->id == 120);
    all = n;
  }
  CHECK(all == PASSINGS);

  vkr_disconnect(client);
  CHECK(vkr_eventdata_handle_dealloc(client, events));
  /* The first dealloc released the handle even though it was allocated twice, so a second one has
     to be refused. */
  CHECK(!vkr_eventdata_handle_dealloc(client, events));
  vkr_handle_dealloc(sdk, client);
  qbx_sdk_dealloc(sdk);
  fake_appliance_stop(fake);
  if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures ? 1 : 0;
}
