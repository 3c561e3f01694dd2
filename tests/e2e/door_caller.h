// The far end of a built door's line, for the whole-program tests: reading
// what the door sends (on a socket or a pty master), typing, and the demo
// shop's whole order played as a caller.
#pragma once
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace e2e {

inline std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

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

class Caller {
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
  void Type(const std::string& keys) {
    ssize_t n = send(fd, keys.data(), keys.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = write(fd, keys.data(), keys.size());  // a pty
    ASSERT_EQ(n, static_cast<ssize_t>(keys.size()));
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
    received.append(buffer, n);
    return true;
  }
};

// Copies the demo shop (stores, display files) into `shop`.
inline void CopyDemoShop(const std::filesystem::path& shop) {
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(std::filesystem::path(SHOPWICK_SOURCE_DIR) / "demo")) {
    std::string name = entry.path().filename().string();
    if (name.find('.') == std::string::npos || name.ends_with(".IDX") || name.ends_with(".DAT") ||
        name.ends_with(".HLP") || name.ends_with(".INF"))
      std::filesystem::copy_file(entry.path(), shop / name);
  }
}

// The demo shop's configuration with `lineOne` as configuration line 1.
inline void WriteShopConfig(const std::filesystem::path& file, const std::string& lineOne) {
  std::string demo = ReadWhole(std::filesystem::path(SHOPWICK_SOURCE_DIR) / "demo" / "DEMO.CFG");
  size_t line5 = 0;
  for (int i = 0; i < 4; ++i) line5 = demo.find('\n', line5) + 1;
  std::ofstream(file, std::ios::binary) << lineOne << "\r\nThe Lamplight BBS\r\nSam\r\nSysop\r\n"
                                        << demo.substr(line5);
}

// From the welcome to the filled-in address on the order-form menu.
inline void ShopUpToTheAddress(Caller& caller, const std::string& enter) {
  ASSERT_TRUE(caller.WaitFor("to continue:"));
  caller.Type("x");
  ASSERT_TRUE(caller.WaitFor("Command or Store Name:"));
  caller.Type("lanterns" + enter);
  ASSERT_TRUE(caller.WaitFor("Quit   :"));
  caller.Type("1" + enter);
  ASSERT_TRUE(caller.WaitFor("Storm lantern, brass"));
  caller.Type("O");
  ASSERT_TRUE(caller.WaitFor("Quit   :"));
  caller.Type("5" + enter);
  ASSERT_TRUE(caller.WaitFor("Carriage lamp, brass"));
  caller.Type("O");
  ASSERT_TRUE(caller.WaitFor("Quit   :"));
  caller.Type("O" + enter);
  ASSERT_TRUE(caller.WaitFor("Enter Choice:"));
  caller.Type("F");
  ASSERT_TRUE(caller.WaitFor("Enter your Full Name:"));
}

// The whole order: two lanterns, the address, the form received, and the
// caller back out of the door.
inline void ShopAWholeOrder(Caller& caller) {
  ShopUpToTheAddress(caller, "\r");
  const char* answers[][2] = {{"Jane Tester\r", "Street Address:"},
                              {"1 Elm Street\r", "Additional Street Address:"},
                              {"\r", "City:"},
                              {"Springfield\r", "State:"},
                              {"IL\r", "Zip Code:"},
                              {"62701\r", "Sales Tax"},
                              {"6.25\r", "Everything Correct?"},
                              {"y", "Enter Choice:"},
                              {"R", "Press Any Key to Continue"},
                              {"x", "Press Any Key to Continue"},
                              {"y", "Enter Choice:"},
                              {"Q", "Quit   :"},
                              {"Q\r", "Abort"},
                              {"Y", "Command or Store Name:"},
                              {"quit\r", "Come back soon!"}};
  for (const auto& [keys, next] : answers) {
    caller.Type(keys);
    ASSERT_TRUE(caller.WaitFor(next))
        << keys << " then " << next << ": " << WithoutAnsi(caller.received.substr(caller.seen));
  }
  caller.ReadToEnd();
}

// The order form's lines as the caller received them.
inline void ExpectTheOrderForm(const Caller& caller) {
  const std::string seen = WithoutAnsi(caller.received);
  for (const char* line :
       {" \xB3 STM100 \xB3  Storm lantern, brass", "SUB-TOTAL    64.45 \xB3", "TAX     4.03 \xB3",
        "SHIPPING     4.50 \xB3", "TOTAL    72.98 \xB3",
        "To order: mail this form with your check or money order to the address\r\n"})
    EXPECT_NE(seen.find(line), std::string::npos) << line;
}

}  // namespace e2e
