// The far end of a remote door's line, shared by the end-to-end tests and
// the benchmarks: a caller who reads what the door sends and types keys, and
// the loopback socket a door is handed to listen on for it. Needs no test
// framework.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <string>

namespace testsupport {

// What a caller's screen shows, near enough: colour sequences removed.
inline std::string WithoutAnsi(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;
      while (i < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[i]))) ++i;
      continue;
    }
    text += bytes[i];
  }
  return text;
}

class RemoteCaller {
 public:
  int fd = -1;
  std::string received;  // every byte, as it came
  size_t seen = 0;       // how far WaitFor has looked

  // Reads until `text` has come (colours aside) after what was seen last.
  bool WaitFor(const std::string& text, int seconds = 20) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      std::string plain = WithoutAnsi(received.substr(seen));
      size_t at = plain.find(text);
      if (at != std::string::npos) {
        // Move past it in the raw bytes too.
        size_t raw = seen;
        while (WithoutAnsi(received.substr(seen, raw - seen)).size() < at + text.size()) ++raw;
        seen = raw;
        return true;
      }
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now())
                                      .count());
      if (left <= 0 || !ReadSome(left)) return false;
    }
  }
  // True when every byte went (on a socket, or a pty master).
  bool Send(const std::string& keys) {
    ssize_t n = send(fd, keys.data(), keys.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = write(fd, keys.data(), keys.size());
    return n == static_cast<ssize_t>(keys.size());
  }
  // Everything until the door hangs up.
  void ReadToEnd() {
    while (ReadSome(20000)) {
    }
  }
  void HangUp() {
    close(fd);
    fd = -1;
  }

 private:
  bool ReadSome(int milliseconds) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, milliseconds) <= 0) return false;
    char buffer[65536];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;  // closed, or a pty whose other side is gone
    received.append(buffer, static_cast<size_t>(n));
    return true;
  }
};

// A TCP socket on a loopback port the kernel chose, held for as long as
// it is open, so no one else can take the port meanwhile; `address` gets
// where it is. Listening (a caller can connect at once, before the door
// that is handed it accepts) or only bound (a connection is refused).
// -1 when none could be made.
inline int LoopbackSocket(sockaddr_in& address, bool listening) {
  address = sockaddr_in{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      (listening && listen(fd, 1) != 0)) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// A connection to a listening socket at `address`; -1 if refused.
inline int ConnectTo(const sockaddr_in& address) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
    return fd;
  if (fd >= 0) close(fd);
  return -1;
}

}  // namespace testsupport
