// Socket lines: fd:N (a connected descriptor the board hands over),
// tcp:HOST:PORT (the door connects) and tcp-listen:HOST:PORT (the first
// caller to connect). Every descriptor is close-on-exec, so the sysop's
// shell never gets the caller's line.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pc/line.h"

namespace pc {
namespace {

// "HOST:PORT" or "[v6 address]:PORT".
bool SplitHostPort(const std::string& text, std::string& host, std::string& port) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 >= text.size()) return false;
  host = text.substr(0, colon);
  port = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return !host.empty();
}

addrinfo* Resolve(const std::string& hostPort, bool passive, std::string& error) {
  std::string host, port;
  if (!SplitHostPort(hostPort, host, port)) {
    error = "expected HOST:PORT, not \"" + hostPort + "\"";
    return nullptr;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  if (passive) hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  int result = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (result != 0) {
    error = hostPort + ": " + gai_strerror(result);
    return nullptr;
  }
  return found;
}

// Keys are single bytes: send them at once, not after a delay.
void NoDelay(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void UseSocket(Line& line, int fd) {
  line.inFd = line.outFd = fd;
  line.socket = true;
  line.ownsFds = true;
  NoDelay(fd);
}

}  // namespace

bool OpenFdLine(Line& line, const std::string& number, std::string& error) {
  line.kind = LineKind::Fd;
  char* end = nullptr;
  long fd = std::strtol(number.c_str(), &end, 10);
  if (number.empty() || *end || fd < 0 || fd > 65535) {
    error = "fd: needs a descriptor number, not \"" + number + "\"";
    return false;
  }
  int flags = fcntl(static_cast<int>(fd), F_GETFD);
  if (flags < 0) {
    error = "descriptor " + number + " is not open";
    return false;
  }
  fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
  line.inFd = line.outFd = static_cast<int>(fd);
  struct stat st {};
  line.socket = fstat(line.inFd, &st) == 0 && S_ISSOCK(st.st_mode);
  if (line.socket) NoDelay(line.inFd);
  if (isatty(line.inFd)) LineMakeRaw(line, line.inFd);
  return true;
}

bool OpenTcpLine(Line& line, const std::string& hostPort, std::string& error) {
  line.kind = LineKind::Tcp;
  addrinfo* found = Resolve(hostPort, false, error);
  if (!found) return false;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      error = hostPort + ": " + std::strerror(errno);
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) return false;
  UseSocket(line, fd);
  return true;
}

bool OpenListenLine(Line& line, const std::string& hostPort, std::string& error) {
  line.kind = LineKind::TcpListen;
  addrinfo* found = Resolve(hostPort, true, error);
  if (!found) return false;
  int listener = -1;
  for (addrinfo* a = found; a && listener < 0; a = a->ai_next) {
    listener = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (listener < 0) continue;
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener, a->ai_addr, a->ai_addrlen) != 0 || listen(listener, 1) != 0) {
      error = hostPort + ": " + std::strerror(errno);
      close(listener);
      listener = -1;
    }
  }
  freeaddrinfo(found);
  if (listener < 0) return false;
  // The door waits here for its caller; the board's hang-up signal ends
  // the wait with no one on the line.
  int fd = -1;
  while (fd < 0 && !HangUpSignalled()) {
    pollfd wait{listener, POLLIN, 0};
    if (poll(&wait, 1, 1000) <= 0) continue;
    fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  }
  close(listener);
  if (fd < 0) {
    error = "no caller came to " + hostPort;
    return false;
  }
  UseSocket(line, fd);
  return true;
}

}  // namespace pc
