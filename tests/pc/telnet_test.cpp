// Telnet on the caller's line: what a client's bytes leave as data, what
// the door answers, and the same however the bytes are split.
#include "pc/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Result {
  // Data is what the program would read as typed by the caller; reply is what goes back to the
  // client.
  std::string data, reply;
};

// A client that has had the door's greeting.
Result Feed(const std::string& bytes, size_t pieceSize = 0) {
  pc::TelnetState state;
  // The greeting's bytes are dropped, so reply holds answers only. The call still matters: it
  // records the offers in the state, and the client's DO ECHO then counts as an answer and gets no
  // reply.
  pc::TelnetGreeting(state);
  Result r;
  // A piece size of 0 means all the bytes at once. With empty input the step is 0 too, but the
  // loop never starts.
  size_t step = pieceSize ? pieceSize : bytes.size();
  for (size_t at = 0; at < bytes.size(); at += step) {
    std::string piece = bytes.substr(at, step);
    // One state serves all the pieces, so a command cut in two, such as IAC at the end of one and
    // DO at the start of the next, must be remembered between calls.
    pc::TelnetReceive(state, reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), r.data,
                      r.reply);
  }
  return r;
}

// Takes ints because 255 in a braced list of char would be a narrowing error where char is signed.
// Zero bytes are kept, which a string built from a plain literal would lose.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr int ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31, LINEMODE = 34;

struct Case {
  const char* what;
  std::string in, data, reply;
};

// A DO is answered with WILL or WONT and a WILL with DO or DONT, but only when something changes
// or is refused. Answering a mere confirmation could set both ends replying for ever.
const Case kCases[] = {
    {"plain text", "Hello", "Hello", ""},
    {"doubled IAC is a data byte", Bytes({'a', IAC, IAC, 'b'}), Bytes({'a', 255, 'b'}), ""},
    {"answers to our own offers", Bytes({IAC, DO, ECHO, IAC, DO, SGA, IAC, WILL, SGA}), "", ""},
    {"refused options", Bytes({IAC, DO, TTYPE, IAC, WILL, NAWS, IAC, WILL, LINEMODE}), "",
     Bytes({IAC, WONT, TTYPE, IAC, DONT, NAWS, IAC, DONT, LINEMODE})},
    {"refusals of what is off go unanswered", Bytes({IAC, DONT, TTYPE, IAC, WONT, NAWS}), "", ""},
    {"echo turned off and on again", Bytes({IAC, DONT, ECHO, IAC, DO, ECHO}), "",
     Bytes({IAC, WONT, ECHO, IAC, WILL, ECHO})},
    {"client stops suppressing go-ahead", Bytes({IAC, WONT, SGA}), "", Bytes({IAC, DONT, SGA})},
    {"subnegotiation removed", Bytes({'x', IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE, 'y'}), "xy", ""},
    {"IAC IAC inside a subnegotiation", Bytes({IAC, SB, NAWS, 0, IAC, IAC, 0, 24, IAC, SE, 'y'}),
     "y", ""},
    {"subnegotiation cut short by a command",
     Bytes({IAC, SB, TTYPE, 0, 'v', 't', IAC, WILL, NAWS, 'z'}), "z", Bytes({IAC, DONT, NAWS})},
    {"one-byte commands dropped", Bytes({'a', IAC, 241, IAC, 246, IAC, 244, IAC, 249, 'b'}), "ab",
     ""},
    {"IAC before a byte that is no command", Bytes({'a', IAC, 'Q', 'b'}), "ab", ""},
    {"CR NUL is CR", Bytes({'o', 'k', '\r', 0, 'n'}), "ok\rn", ""},
    {"CR LF is CR", "ok\r\nn", "ok\rn", ""},
    {"CR then text keeps both", "a\rb", "a\rb", ""},
    {"LF alone and NUL alone stay", Bytes({'a', '\n', 0, 'b'}), Bytes({'a', '\n', 0, 'b'}), ""},
    {"CR NUL with a command between", Bytes({'\r', IAC, 241, 0, 'q'}), "\rq", ""},
    {"truncated at the end", Bytes({'a', IAC, DO}), "a", ""},
};

TEST(Telnet, ClientBytesGiveDataAndAnswers) {
  for (const Case& c : kCases) {
    Result r = Feed(c.in);
    EXPECT_EQ(r.data, c.data) << c.what;
    EXPECT_EQ(r.reply, c.reply) << c.what;
  }
}

TEST(Telnet, SplitAnywhereGivesTheSame) {
  std::string all, data, reply;
  for (const Case& c : kCases) {
    // Its last byte is a DO still waiting for its option, and the first byte of whatever followed
    // would be taken as that option.
    if (c.in.back() == static_cast<char>(DO)) continue;  // truncated: would eat the next case
    all += c.in;
    data += c.data;
    reply += c.reply;
  }
  // The unsplit run is the reference. State also carries from case to case here, so the pieces
  // must agree over one long session, with cuts falling inside commands, subnegotiations and CR
  // pairs.
  Result whole = Feed(all);
  for (size_t piece : {1u, 2u, 3u, 7u}) {
    Result split = Feed(all, piece);
    EXPECT_EQ(split.data, whole.data) << piece;
    EXPECT_EQ(split.reply, whole.reply) << piece;
  }
}

TEST(Telnet, RunawaySubnegotiationGivesBackTheData) {
  std::string in = Bytes({IAC, SB, TTYPE}) + std::string(pc::kLongestSubnegotiation + 10, 'x');
  Result r = Feed(in + "after");
  // The x's up to the limit are swallowed and the 10 beyond it come out as data, so a
  // subnegotiation that never ends cannot silence the caller for good.
  EXPECT_EQ(r.data, std::string(10, 'x') + "after");
}

TEST(Telnet, GreetingAsksForCharacterMode) {
  pc::TelnetState state;
  EXPECT_EQ(pc::TelnetGreeting(state), Bytes({IAC, WILL, ECHO, IAC, WILL, SGA, IAC, DO, SGA}));
}

TEST(Telnet, OutputDoublesIac) {
  std::string out;
  // Of the two high bytes only 255 is doubled: 254 means DONT only after an IAC, so alone it is
  // plain data.
  for (uint8_t b : {uint8_t('a'), uint8_t(255), uint8_t(254)}) pc::TelnetSend(out, b);
  EXPECT_EQ(out, Bytes({'a', 255, 255, 254}));
}

}  // namespace
