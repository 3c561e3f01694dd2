// A program started on a pty it leads, as sshd starts a command with -t.
#pragma once
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace testsupport {

// In a child just forked: a new session whose controlling terminal and
// standard handles are the pty `slave`, the parent's `master` closed. A pty
// that cannot be taken ends the child with 125.
inline void LeadSessionOnPty(const std::string& slave, int master) {
  setsid();
  const int fd = open(slave.c_str(), O_RDWR);
  if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) != 0) _exit(125);
  for (int standard = 0; standard <= 2; ++standard) dup2(fd, standard);
  if (fd > 2) close(fd);
  close(master);
}

}  // namespace testsupport
