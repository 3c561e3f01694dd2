// Socket lines: fd:N (a connected descriptor the board hands over, or a
// listening socket: its first caller), tcp:HOST:PORT (the door connects)
// and tcp-listen:HOST:PORT (the first caller to connect). Every descriptor is close-on-exec, so the
// sysop's shell never gets the caller's line.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "pc/interrupts.h"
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

// A server that does not answer is given up after this long (real time:
// the door is not running yet).
constexpr int kConnectTimeoutMilliseconds = 10000;

// Connects the non-blocking socket `fd` to `a`, waiting for the answer at
// most kConnectTimeoutMilliseconds. A signal does not cut the connection
// attempt short (the wait goes on for the time that is left), unless it is
// the board's hang-up.
bool ConnectWithin(int fd, const addrinfo* a, const std::string& hostPort, std::string& error) {
  if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) return true;
  if (errno != EINPROGRESS && errno != EINTR) {
    error = hostPort + ": " + std::strerror(errno);
    return false;
  }
  // Under way (EINTR too: the connection goes on in the background).
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectTimeoutMilliseconds);
  for (;;) {
    if (HangUpSignalled()) {
      error = hostPort + ": hung up while connecting";
      return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      error = hostPort + ": no answer within " +
              std::to_string(kConnectTimeoutMilliseconds / 1000) + " seconds";
      return false;
    }
    pollfd wait{fd, POLLOUT, 0};
    const timespec timeout{time_t(left / 1000), long(left % 1000) * 1000000};
    const int ready = PollLettingHangUpIn(&wait, 1, &timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;  // the deadline is checked above
    int result = 0;
    socklen_t length = sizeof result;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &length) != 0) result = errno;
    if (result == 0) return true;
    error = hostPort + ": " + std::strerror(result);
    return false;
  }
}

void UseSocket(Line& line, int fd) {
  line.inFd = line.outFd = fd;
  line.socket = true;
  line.ownsFds = true;
  NoDelay(fd);
}

bool IsListening(int fd) {
  int listening = 0;
  socklen_t length = sizeof listening;
  return getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening;
}

// The door waits on `listener` for its caller; the board's hang-up signal
// ends the wait with no one on the line. The first caller's connection,
// or -1.
int AcceptFirstCaller(int listener) {
  int fd = -1;
  while (fd < 0 && !HangUpSignalled()) {
    pollfd wait{listener, POLLIN, 0};
    if (PollLettingHangUpIn(&wait, 1, nullptr) <= 0) continue;
    fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  }
  return fd;
}

}  // namespace

bool OpenFdLine(Line& line, const LineWiring& wiring, std::string& error) {
  line.kind = LineKind::Fd;
  const int fd = wiring.fd;
  if (fd < 0) {
    error = "fd: needs a descriptor number, not \"" + wiring.target + "\"";
    return false;
  }
  int flags = fcntl(fd, F_GETFD);
  if (flags < 0) {
    error = "descriptor " + wiring.target + " is not open";
    return false;
  }
  fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  if (IsListening(fd)) {
    // A socket the board (or systemd, Accept=no) listens on: the line is
    // its first caller's connection.
    const int caller = AcceptFirstCaller(fd);
    if (caller < 0) {
      error = "no caller came to descriptor " + wiring.target;
      return false;
    }
    UseSocket(line, caller);
    return true;
  }
  line.inFd = line.outFd = fd;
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
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      error = hostPort + ": " + std::strerror(errno);
      continue;
    }
    if (!ConnectWithin(fd, a, hostPort, error)) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) return false;
  // The line does its own non-blocking sends and receives.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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
  const int fd = AcceptFirstCaller(listener);
  close(listener);
  if (fd < 0) {
    error = "no caller came to " + hostPort;
    return false;
  }
  UseSocket(line, fd);
  return true;
}

}  // namespace pc
