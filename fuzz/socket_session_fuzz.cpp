// A whole session through a socket line with telnet: the input is what the
// client sends before it closes its side; the door takes it through the
// telnet filter and the UART and ends in order when the line goes.
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "door/door_state.h"
#include "fuzz/shop_session.h"
#include "pc/machine.h"
#include "serial/com_driver.h"
#include "tests/test_machine.h"

namespace {

int peer = -1;
std::string toSend;
int quietWaits = 0;

// The client sends once the door has its port open, and closes its side
// once the door has taken everything for a while.
void Client() {
  int count = 0;
  if (serial::ComInCount(1, count) != serial::kComOk) return;
  if (!toSend.empty()) {
    send(peer, toSend.data(), toSend.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    toSend.clear();
  }
  quietWaits = count == 0 ? quietWaits + 1 : 0;
  if (quietWaits == 50) shutdown(peer, SHUT_WR);
  char buffer[65536];
  while (recv(peer, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in{data, size};
  const uint8_t how = in.Byte();
  const std::string sent = in.Rest();
  fuzz::PrepareShop();
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  peer = fds[1];
  int big = 1 << 20;
  setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
  toSend = sent;
  quietWaits = 0;
  pc::Settings settings;
  settings.display = "none";
  settings.com[0] = "fd:" + std::to_string(fds[0]) + ((how & 1) ? ",telnet" : ",notelnet") +
                    ((how & 2) ? ",utf8" : "");
  testsupport::BootTestMachine(settings);
  serial::ResetState();
  door::ResetState();
  fuzz::AtEachWait(Client, 100000);
  fuzz::RunShopSession();
  testsupport::BootTestMachine();  // the line unwired: its descriptor is ours to close
  close(fds[0]);
  close(peer);
  return 0;
}
