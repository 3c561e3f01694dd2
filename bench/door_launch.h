/* The messages between scale_bench and door_launcher, on a SOCK_SEQPACKET
   socket: the bench asks for a door on a node (the caller's socket rides
   along as SCM_RIGHTS); the launcher says when it has started it and,
   later, how it ended. */
#pragma once
#include <stdint.h>

enum { kLaunchStart = 'S', kLaunchEnded = 'E' };

struct LaunchMessage {
  int32_t kind;
  int32_t node;
  int32_t pid;        /* started and ended; -1 when it could not be started */
  int32_t status;     /* ended: as wait4 gives it */
  int64_t userMicros; /* ended: from wait4's rusage */
  int64_t systemMicros;
  int64_t maxRssKilobytes;
};
