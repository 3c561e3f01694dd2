// The terminal key decoder: the keys are the same however the terminal's
// bytes are split across reads (all at one moment, so no Esc time-out
// falls between them), and once the terminal is quiet nothing is held.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pc/keyboard.h"

namespace {

constexpr uint64_t kNow = 1'000'000'000;

void Finish(pc::KeyDecoder& decoder, std::vector<uint16_t>& keys) {
  std::vector<uint16_t> rest = pc::FlushDecoder(decoder, kNow + 10 * pc::kEscapeTimeoutNanos);
  keys.insert(keys.end(), rest.begin(), rest.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in{data, size};
  const uint8_t stride = in.Byte();
  const std::string bytes = in.Rest();

  pc::KeyDecoder whole;
  std::vector<uint16_t> wholeKeys = pc::DecodeKeys(whole, bytes, kNow);
  Finish(whole, wholeKeys);

  pc::KeyDecoder split;
  std::vector<uint16_t> splitKeys;
  size_t at = 0;
  for (int turn = 0; at < bytes.size(); ++turn) {
    size_t piece = ((stride >> (turn % 8)) & 7) + 1;
    std::vector<uint16_t> keys = pc::DecodeKeys(split, bytes.substr(at, piece), kNow);
    splitKeys.insert(splitKeys.end(), keys.begin(), keys.end());
    at += piece;
  }
  Finish(split, splitKeys);

  fuzz::Check(wholeKeys == splitKeys, "keys depend on how the bytes were split");
  fuzz::Check(pc::DecoderDeadline(whole) == 0, "keys still held once the terminal is quiet");
  fuzz::Check(wholeKeys.size() <= bytes.size(), "more keys than bytes");
  for (uint16_t key : wholeKeys) fuzz::Check(key != 0, "a key of 0");
  return 0;
}
