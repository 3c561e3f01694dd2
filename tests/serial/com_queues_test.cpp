// The receive and transmit queues and the operations on an open port.
#include <gtest/gtest.h>

#include <functional>

#include "pc/clock.h"
#include "pc/idle.h"
#include "pc/uart.h"
#include "tests/serial/serial_fixture.h"

namespace {

using serialtest::SerialTest;

std::string Pattern(size_t length, size_t from = 0) {
  std::string s;
  for (size_t i = from; i < from + length; ++i) s.push_back(static_cast<char>(i * 7 % 256));
  return s;
}

class Queues : public SerialTest {
 protected:
  void SetUp() override {
    SerialTest::SetUp();
    com1.Attach(0x3F8, 4);
    ASSERT_EQ(Open(1), kComOk);
  }
};

TEST_F(Queues, ReadTakesAtMost1024) {
  EXPECT_EQ(Read(1, 10), "") << "an empty queue";
  com1.Type(Pattern(3000));
  pc::SafePoint();
  ASSERT_EQ(InCount(1), 3000);
  EXPECT_EQ(Read(1, 2000), Pattern(1024));
  EXPECT_EQ(InCount(1), 1976);
  EXPECT_EQ(Read(1, 3), Pattern(3, 1024));
  EXPECT_EQ(Read(1, 0), "");
  EXPECT_EQ(InCount(1), 1973);
}

TEST_F(Queues, The8193rdByteIsLost) {
  com1.Type(Pattern(8193));
  pc::SafePoint();
  EXPECT_EQ(InCount(1), 8192);
  std::string all;
  for (int i = 0; i < 9; ++i) all += Read(1);
  EXPECT_EQ(all, Pattern(8192));
  // The queue wraps: the next bytes come after the read ones.
  com1.Type(Pattern(5000, 9000));
  pc::SafePoint();
  all.clear();
  for (int i = 0; i < 5; ++i) all += Read(1);
  EXPECT_EQ(all, Pattern(5000, 9000));
}

TEST_F(Queues, WriteThatDoesNotFitIsRefusedWhole) {
  com1.accepting = false;  // the first byte waits in THR, the rest in the queue
  ASSERT_EQ(ComWrite(1, Pattern(8192 - 50 + 1)), kComOk);
  ASSERT_EQ(Queued(1), 8192 - 50);
  EXPECT_EQ(ComWrite(1, Pattern(100)), kComQueueFull);
  EXPECT_EQ(Queued(1), 8192 - 50);
  EXPECT_EQ(ComWrite(1, Pattern(50, 8143)), kComOk);
  EXPECT_EQ(ComWrite(1, "x"), kComQueueFull);
  EXPECT_EQ(ComWrite(1, ""), kComOk);
  com1.Accept(true);
  pc::SafePoint();
  EXPECT_EQ(com1.sent, Pattern(8193));
  EXPECT_EQ(Queued(1), 0);
}

TEST_F(Queues, OutStatusCountsBytesSentSinceItWasLastAsked) {
  ASSERT_EQ(ComWrite(1, "hello"), kComOk);
  ASSERT_EQ(ComWrite(1, "!"), kComOk);
  int sent = 0, queued = 0;
  ASSERT_EQ(ComOutStatus(1, sent, queued), kComOk);
  EXPECT_EQ(sent, 6);
  EXPECT_EQ(queued, 0);
  ASSERT_EQ(ComOutStatus(1, sent, queued), kComOk);
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(com1.sent, "hello!");
}

TEST_F(Queues, SuspendedPortNeitherSendsNorReceivesUntilResumed) {
  ASSERT_EQ(ComSuspend(1), kComOk);
  ASSERT_EQ(ComWrite(1, "abc"), kComOk);
  com1.Type("k");
  for (int i = 0; i < 4; ++i) Tick();
  EXPECT_EQ(com1.sent, "");
  EXPECT_EQ(Queued(1), 3);
  EXPECT_EQ(InCount(1), 0);
  ASSERT_EQ(ComResume(1), kComOk);
  Tick();
  EXPECT_EQ(com1.sent, "abc");
  EXPECT_EQ(Read(1), "k");
}

// What the caller typed while the machine ran no code (the sysop's shell)
// reaches the chip byte by byte with the interrupt side given its turn:
// a suspended port leaves the receive buffer alone, so each byte overruns
// the one before and only the last survives the resume; a port in service
// takes every byte.
TEST_F(Queues, BytesThatCameWhileStoppedOverrunASuspendedPort) {
  struct Case {
    bool suspended;
    const char* taken;
  };
  for (const Case c : {Case{true, "z"}, Case{false, "xyz"}}) {
    SCOPED_TRACE(c.suspended ? "suspended" : "in service");
    if (c.suspended) {
      ASSERT_EQ(ComSuspend(1), kComOk);
    }
    for (char key : std::string("xyz")) com1.incoming.push_back(uint8_t(key));
    pc::UartReceiveArrivedWhileStopped(com1.uart);
    EXPECT_TRUE(com1.incoming.empty());
    EXPECT_EQ(Reg(0x3F8, 5) & 0x03, c.suspended ? 0x03 : 0x00) << "data ready, overrun";
    ASSERT_EQ(ComResume(1), kComOk);
    Tick();
    EXPECT_EQ(Read(1), c.taken);
  }
}

// The tick after the resume picks the port up even for a program waiting
// quietly through the ticks.
TEST_F(Queues, AResumedPortIsPickedUpAtTheNextTickByAQuietWait) {
  ASSERT_EQ(ComSuspend(1), kComOk);
  ASSERT_EQ(ComWrite(1, "abc"), kComOk);
  com1.Type("k");
  pc::SafePoint();
  ASSERT_EQ(ComResume(1), kComOk);
  pc::Idle();  // the changes so far taken in
  const uint64_t start = pc::ClockNanos();
  pc::QuietUntil(start + 60ull * 1000000000);
  pc::IdleQuiet();
  EXPECT_EQ(com1.sent, "abc");
  EXPECT_EQ(Read(1), "k");
  EXPECT_LE(pc::ClockNanos() - start, uint64_t(1e9 / pc::kTicksPerSecond) + 1000000);
}

TEST_F(Queues, ClosedPortRefusesEveryOperation) {
  ASSERT_EQ(ComClose(1), kComOk);
  std::string text;
  int a = 0, b = 0;
  ModemStatus status{};
  const std::function<int16_t()> operations[] = {
      [&] { return ComRead(1, 1, text); },
      [&] { return ComWrite(1, "x"); },
      [&] { return ComInCount(1, a); },
      [&] { return ComOutStatus(1, a, b); },
      [&] { return ComModemStatus(1, status); },
      [&] { return ComSuspend(1); },
      [&] { return ComResume(1); },
      [&] { return ComClose(1); },
  };
  for (const auto& operation : operations) EXPECT_EQ(operation(), kComNotOpen);
  EXPECT_TRUE(com1.sent.empty());
}

}  // namespace
