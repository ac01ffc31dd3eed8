/* Connection states: the state argument of the connection-state callback and
 * the result of vkr_get_connectionstate. Plain C with no includes, so that
 * the library's lower layers spell the states by these names too. Included
 * by kestro_sdk_client.h and kestro_sdk.h. */
#ifndef KESTRO_SDK_CONNECTIONSTATE_H
#define KESTRO_SDK_CONNECTIONSTATE_H

#define VKR_CONNECTIONSTATE_INITIAL 0u                     /* "initial": not connected yet, or disconnected */
#define VKR_CONNECTIONSTATE_TRYING_TO_CONNECT 1u           /* "trying to connect" */
#define VKR_CONNECTIONSTATE_CONNECT_FAILED 2u              /* "connect failed" */
#define VKR_CONNECTIONSTATE_TRYING_TO_AUTHENTICATE 3u      /* "trying to authenticate" */
#define VKR_CONNECTIONSTATE_AUTHENTICATION_FAILED 4u       /* "authentication failed" */
#define VKR_CONNECTIONSTATE_STREAMING 5u                   /* "streaming": logged in */
#define VKR_CONNECTIONSTATE_STOPPED_STREAMING 6u           /* "-stopped- streaming": logged in, the stream stalled */
#define VKR_CONNECTIONSTATE_AUTO_RECONNECT 7u              /* "auto-reconnect": the connection dropped */
#define VKR_CONNECTIONSTATE_DISCONNECT_FORCED 8u           /* "disconnect forced": by vkr_disconnect */
#define VKR_CONNECTIONSTATE_DISCONNECT_FORCED_BY_SERVER 9u /* "disconnect forced by server" */

#endif /* KESTRO_SDK_CONNECTIONSTATE_H */
