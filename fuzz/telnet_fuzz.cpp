// The telnet decoder: whatever the client sends, the data and the answers
// are the same however the bytes are split across reads.
#include <string>

#include "fuzz/fuzz_support.h"
#include "pc/telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in{data, size};
  const uint8_t stride = in.Byte();
  const uint8_t* bytes = data + in.at;
  const size_t count = size - in.at;

  pc::TelnetState whole;
  std::string wholeData, wholeReply;
  pc::TelnetGreeting(whole);
  pc::TelnetReceive(whole, bytes, count, wholeData, wholeReply);

  // Pieces of 1 to 8 bytes, their lengths taken from the stride's bits.
  pc::TelnetState split;
  std::string splitData, splitReply;
  pc::TelnetGreeting(split);
  size_t at = 0;
  for (int turn = 0; at < count; ++turn) {
    size_t piece = ((stride >> (turn % 8)) & 7) + 1;
    if (piece > count - at) piece = count - at;
    pc::TelnetReceive(split, bytes + at, piece, splitData, splitReply);
    at += piece;
  }
  fuzz::Check(wholeData == splitData, "data depends on how the bytes were split");
  fuzz::Check(wholeReply == splitReply, "answers depend on how the bytes were split");
  fuzz::Check(
      whole.weEcho == split.weEcho && whole.heSuppressesGoAhead == split.heSuppressesGoAhead,
      "options depend on how the bytes were split");
  fuzz::Check(wholeData.size() <= count, "more data than bytes received");
  return 0;
}
