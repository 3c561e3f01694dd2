// The door's port routines on the real driver and the UART model: the
// session's rate and line format, the IRQ= / ADDR=&H options, the open
// failures that end the program, the carrier and the drain.
#include "door/comm_port.h"

#include <gtest/gtest.h>

#include "door/caller_record.h"
#include "door/door_state.h"
#include "door/startup_failure.h"
#include "pc/ports.h"
#include "serial/com_driver.h"
#include "serial/com_state.h"
#include "tests/door/door_test_session.h"
#include "tests/serial/memory_line.h"
#include "tests/uart_divisor.h"

using namespace serial;
using namespace door;

namespace {

// Runs the real port routines against modelled UARTs. A test first fills the caller record,
// because OpenCommPort takes speed, port and data bits from it, and then looks at the UART
// registers, the interrupt vector, the local screen or the bytes that went out. Table tests call
// Fresh for every row, so no open port or register setting carries over from the row before.
class CommPort : public doortest::DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    Fresh();
  }
  // A remote caller on COM1 (3F8h, IRQ 4); a spare UART at 2E8h on IRQ 3.
  void Fresh() {
    Boot();  // the session's line is COM1's UART
    spare = {};
    spare.Attach(0x2E8, 3);
    callerRecord.connectSpeed = 2400;
    callerRecord.comPort = 1;
    callerRecord.dataBits = 8;
  }
  static uint16_t Divisor(uint16_t base) { return testsupport::UartDivisor(base); }
  // The row of the main window that holds `text`, or 0.
  static int RowWith(const std::string& text) {
    // Rows count from 1, which leaves 0 free to mean "not found".
    for (int row = 1; row <= 23; ++row)
      if (Row(row).find(text) != std::string::npos) return row;
    return 0;
  }

  // A second name for the base fixture's line, not a second line: what goes out on COM1 shows up
  // in both.
  serialtest::MemoryLine& com1 = line_;
  serialtest::MemoryLine spare;
};

TEST_F(CommPort, OpensAtTheSessionsRateAndFormat) {
  struct Case {
    int32_t speed;
    int16_t dataBits;
    uint16_t divisor;
    uint8_t lcr;
  };
  // The divisor is 115200 / speed, so 2400 gives 48 and 300 gives 384. Line control 03h is 8 data
  // bits, no parity, one stop bit; 1Ah is 7 data bits with even parity.
  const Case cases[] = {
      {2400, 8, 48, 0x03},  {38400, 8, 3, 0x03}, {57600, 7, 2, 0x1A},
      {115200, 8, 1, 0x03}, {19200, 7, 6, 0x1A}, {300, 8, 384, 0x03},
  };
  for (const Case& c : cases) {
    Fresh();
    callerRecord.connectSpeed = c.speed;
    callerRecord.dataBits = c.dataBits;
    OpenCommPort("", "");
    EXPECT_EQ(Divisor(0x3F8), c.divisor) << c.speed;
    EXPECT_EQ(pc::inp(0x3FB), c.lcr) << c.speed;
    // 0Bh is DTR (1) plus RTS (2) plus OUT2 (8); on a PC, OUT2 lets the UART's interrupt through
    // to the controller.
    EXPECT_EQ(pc::inp(0x3FC), 0x0B) << "DTR and RTS raised";
  }
}

TEST_F(CommPort, OpenFailuresEndTheProgramOnTheLocalScreenOnly) {
  struct Case {
    int32_t speed;
    int16_t dataBits, port;
    const char *irq, *addr, *message;
    bool lightRed;
  };
  // The rows with an error number come from a bad speed, a bad data-bit count and a port that
  // cannot be opened without options, and are shown in light red. IRQ 16 is one past the highest
  // line, 15.
  const Case cases[] = {
      {12345, 8, 1, "", "", "Error -2 opening comm port", true},
      {0, 8, 1, "", "", "Error -2 opening comm port", true},
      {2400, 0, 1, "", "", "Error -4 opening comm port", true},
      {2400, 8, 3, "", "", "Error -9 opening comm port", true},
      {2400, 8, 1, "IRQ=16", "ADDR=&H2E8", "Not able to set new IRQ and Address", false},
      {2400, 8, 7, "", "", "No UART answers at the address of COM7", false},
      {2400, 8, 3, "IRQ=5", "ADDR=&H280", "No UART answers at address 280h", false},
  };
  for (const Case& c : cases) {
    Fresh();
    callerRecord.connectSpeed = c.speed;
    callerRecord.dataBits = c.dataBits;
    callerRecord.comPort = c.port;
    EXPECT_EQ(ExitCodeOf([&] { OpenCommPort(c.irq, c.addr); }), kExitNoPort) << c.message;
    int row = RowWith(c.message);
    // Stops here on 0, since AttributeAt below needs a real row.
    ASSERT_NE(row, 0) << c.message;
    if (c.lightRed) {
      EXPECT_EQ(AttributeAt(row, 1), 0x0C) << c.message;
    }
    EXPECT_EQ(com1.sent, "") << "nothing reaches the caller";
    EXPECT_EQ(RowWith("Carrier"), 0);
  }
}

TEST_F(CommPort, IrqAndAddressOptionsMoveThePortOnlyTogether) {
  struct Case {
    const char *irq, *addr;
    uint16_t base;
    uint8_t vector;
  };
  // IRQ 0 to 7 arrive on vectors 08h to 0Fh, so IRQ 3 is 0Bh and IRQ 4 is 0Ch. With one option
  // absent, or IRQ=0, the port stays at COM1's address and vector.
  const Case cases[] = {
      {"IRQ=3", "ADDR=&H2E8", 0x2E8, 0x0B},
      {"IRQ=3", "", 0x3F8, 0x0C},
      {"", "ADDR=&H2E8", 0x3F8, 0x0C},
      {"IRQ=0", "ADDR=&H2E8", 0x3F8, 0x0C},
  };
  for (const Case& c : cases) {
    Fresh();
    OpenCommPort(c.irq, c.addr);
    EXPECT_EQ(Divisor(c.base), 48) << c.irq << " " << c.addr;
    EXPECT_EQ(pc::GetVector(c.vector), pc::RegisterEntry(ComIrqHandler(c.vector - 8)));
    std::string text;
    EXPECT_EQ(ComRead(1, 1, text), kComOk);
  }
}

TEST_F(CommPort, CarrierFollowsDcdForARemoteCaller) {
  callerRecord.connectSpeed = 1;
  EXPECT_TRUE(CarrierPresent()) << "local: no port at all";
  callerRecord.connectSpeed = 2400;
  EXPECT_FALSE(CarrierPresent()) << "remote with no open port";
  OpenCommPort("", "");
  EXPECT_TRUE(CarrierPresent());
  com1.DropCarrier();
  pc::SafePoint();
  EXPECT_FALSE(CarrierPresent());
}

// At file scope because the idle hook is a lambda without captures; the test sets it to 0 before
// use.
int idleCalls = 0;

TEST_F(CommPort, DrainWaitsUntilTheQueueHasGoneOut) {
  OpenCommPort("", "");
  com1.accepting = false;
  ASSERT_EQ(ComWrite(1, "slowly"), kComOk);
  idleCalls = 0;
  // The line starts to accept on the fifth idle call, so ComDrain gets done only if it keeps
  // idling while bytes are queued.
  int hook = pc::AddIdleHook(
      [](void* line) {
        if (++idleCalls == 5) static_cast<serialtest::MemoryLine*>(line)->Accept(true);
      },
      &com1);
  ComDrain();
  // The hook holds a pointer to the fixture's line and must go before the fixture does.
  pc::RemoveIdleHook(hook);
  EXPECT_GE(idleCalls, 5);
  EXPECT_EQ(com1.sent, "slowly");
}

}  // namespace
