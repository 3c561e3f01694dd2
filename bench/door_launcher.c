/* Starts doors for scale_bench the way a board starts a socket door, and
   reports how each one ended:
     door_launcher DOOR SHOP HANDLE
   with a SOCK_SEQPACKET socket to the bench on descriptor 3. For each
   request the door runs in SHOP as `DOOR SHOP.CFG -D nodeN/door32.sys -N N`,
   in a session of its own, with an empty environment, the caller's socket as
   descriptor HANDLE, standard input and output on /dev/null and standard
   error in nodeN/err.txt.

   The doors are this small process's children rather than the bench's
   because a process's ru_maxrss counts the pages of the parent it was forked
   from: the kernel keeps the larger of those and the program's own peak
   across exec. When the bench's socket closes (or the bench dies) every door
   still running is killed and reaped. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "door_launch.h"

enum { kControl = 3 };

static int childExited[2]; /* the self-pipe SIGCHLD writes to */
static pid_t* running;     /* doors not yet reaped */
static size_t runningCount, runningRoom;

static void NoteChild(int signal_number) {
  (void)signal_number;
  int saved = errno;
  ssize_t ignored = write(childExited[1], "", 1);
  (void)ignored;
  errno = saved;
}

static void Send(const struct LaunchMessage* m) {
  while (send(kControl, m, sizeof *m, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

static void Forget(pid_t pid) {
  for (size_t i = 0; i < runningCount; ++i)
    if (running[i] == pid) {
      running[i] = running[--runningCount];
      return;
    }
}

static void ReapEnded(void) {
  int status;
  struct rusage usage;
  pid_t pid;
  while ((pid = wait4(-1, &status, WNOHANG, &usage)) > 0) {
    struct LaunchMessage m = {kLaunchEnded, 0, pid, status, 0, 0, usage.ru_maxrss};
    m.userMicros = (int64_t)usage.ru_utime.tv_sec * 1000000 + usage.ru_utime.tv_usec;
    m.systemMicros = (int64_t)usage.ru_stime.tv_sec * 1000000 + usage.ru_stime.tv_usec;
    Forget(pid);
    Send(&m);
  }
}

/* In the child: the board's side of the start, then the door. */
static void RunDoor(const char* door, const char* shop, int handle, int node, int socket_fd) {
  signal(SIGCHLD, SIG_DFL);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  setsid();
  if (socket_fd == handle)
    fcntl(handle, F_SETFD, 0);
  else if (dup2(socket_fd, handle) < 0)
    _exit(126);
  if (chdir(shop) != 0) _exit(126);
  char drop[64], errors[64], number[16];
  snprintf(drop, sizeof drop, "node%d/door32.sys", node);
  snprintf(errors, sizeof errors, "node%d/err.txt", node);
  snprintf(number, sizeof number, "%d", node);
  int null = open("/dev/null", O_RDWR);
  int log = open(errors, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (null < 0 || log < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(log, 2) < 0) _exit(126);
  /* Nothing else of the bench's or the launcher's reaches the door. */
  if (handle > 3) close_range(3, (unsigned)handle - 1, 0);
  close_range((unsigned)handle + 1, ~0U, 0);
  char* argv[] = {(char*)door, "SHOP.CFG", "-D", drop, "-N", number, NULL};
  char* envp[] = {NULL};
  execve(door, argv, envp);
  _exit(127);
}

static void Start(const char* door, const char* shop, int handle) {
  struct LaunchMessage m;
  char space[CMSG_SPACE(sizeof(int))];
  struct iovec part = {&m, sizeof m};
  struct msghdr header = {0};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  header.msg_control = space;
  header.msg_controllen = sizeof space;
  ssize_t n = recvmsg(kControl, &header, MSG_CMSG_CLOEXEC);
  if (n < 0 && errno == EINTR) return;
  if (n <= 0) { /* the bench is gone: so are its doors */
    for (size_t i = 0; i < runningCount; ++i) kill(running[i], SIGKILL);
    while (runningCount > 0) {
      pid_t pid = wait(NULL);
      if (pid < 0 && errno != EINTR) break;
      if (pid > 0) Forget(pid);
    }
    exit(0);
  }
  struct cmsghdr* c = CMSG_FIRSTHDR(&header);
  if (n != (ssize_t)sizeof m || m.kind != kLaunchStart || !c || c->cmsg_type != SCM_RIGHTS) {
    fprintf(stderr, "door_launcher: a request without a socket\n");
    exit(1);
  }
  int socket_fd;
  memcpy(&socket_fd, CMSG_DATA(c), sizeof socket_fd);
  if (runningCount == runningRoom) {
    runningRoom = runningRoom ? 2 * runningRoom : 256;
    running = realloc(running, runningRoom * sizeof *running);
    if (!running) exit(1);
  }
  pid_t pid = fork();
  if (pid == 0) RunDoor(door, shop, handle, m.node, socket_fd);
  close(socket_fd);
  if (pid > 0) running[runningCount++] = pid;
  m.pid = pid;
  Send(&m);
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: door_launcher DOOR SHOP HANDLE (the bench's socket on 3)\n");
    return 2;
  }
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1) return 1;
  int handle = atoi(argv[3]);
  if (handle < 3) return 2;
  if (pipe2(childExited, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  struct sigaction action = {0};
  action.sa_handler = NoteChild;
  action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigaction(SIGCHLD, &action, NULL);
  for (;;) {
    struct pollfd waits[2] = {{kControl, POLLIN, 0}, {childExited[0], POLLIN, 0}};
    if (poll(waits, 2, -1) < 0 && errno != EINTR) return 1;
    if (waits[1].revents) {
      char drained[64];
      while (read(childExited[0], drained, sizeof drained) > 0) {
      }
      ReapEnded();
    }
    if (waits[0].revents) Start(argv[1], argv[2], handle);
  }
}
