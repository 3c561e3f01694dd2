// The port table, its PS/2 layout (chosen by hand or on a Micro Channel
// machine), the BIOS's COM words, and the two port slots.
#include <gtest/gtest.h>

#include "pc/interrupts.h"
#include "pc/memory.h"
#include "serial/com_state.h"
#include "tests/serial/serial_fixture.h"
#include "tests/test_machine.h"

using namespace serial;

namespace {

using serialtest::SerialTest;

// Checks which base address and IRQ each port number stands for, and how port numbers come to hold
// the two slots. The tests attach UARTs to the emulated PC, call the driver and read its result
// codes, or read portTable directly after a layout has been set. Attaching a UART does not touch
// the table, so a port answers when its table entry and an attached UART agree. The fixture boots
// the machine and resets the driver before each test, so both slots start free.
TEST_F(SerialTest, PortNumbersOutsideOneToSixteenTakeNoSlot) {
  com1.Attach(0x3F8, 4);
  com2.Attach(0x2F8, 3);
  std::string text;
  int count = 0;
  for (int port : {0, 17, -1}) {
    EXPECT_EQ(Open(port), kComBadPort) << port;
    EXPECT_EQ(ComClose(port), kComBadPort) << port;
    EXPECT_EQ(ComRead(port, 1, text), kComBadPort) << port;
    EXPECT_EQ(ComInCount(port, count), kComBadPort) << port;
  }
  EXPECT_EQ(Open(1), kComOk);
  EXPECT_EQ(Open(2), kComOk) << "both slots were still free";
}

TEST_F(SerialTest, NoUartAtTheAddressLeavesTheSlotsFree) {
  com1.Attach(0x3F8, 4);
  com2.Attach(0x2F8, 3);
  // Ports 3 and 4 both name an address without a UART. Had either kept a slot, one of the two
  // opens below would get kComNoSlot.
  EXPECT_EQ(Open(3), kComNoUart);  // 3E8h: nothing there, LSR reads FFh
  EXPECT_EQ(ComSuspend(4), kComNoUart);
  EXPECT_EQ(Open(1), kComOk);
  EXPECT_EQ(Open(2), kComOk);
}

TEST_F(SerialTest, AThirdPortFindsBothSlotsTaken) {
  com1.Attach(0x3F8, 4);
  com2.Attach(0x2F8, 3);
  com3.Attach(0x3E8, 4);
  int count = 0;
  // Naming a port takes its slot, open or not.
  EXPECT_EQ(ComInCount(1, count), kComNotOpen);
  EXPECT_EQ(ComInCount(2, count), kComNotOpen);
  // Port 3 does have a UART here, so the refusal comes from the slots and not from an empty
  // address.
  EXPECT_EQ(Open(3), kComNoSlot);
  EXPECT_EQ(Open(1), kComOk) << "a port keeps its slot";
  EXPECT_EQ(ComClose(1), kComOk);
  EXPECT_EQ(Open(3), kComNoSlot) << "closing does not free a slot";
}

TEST_F(SerialTest, SetPortTakesEffectAtTheNextOpen) {
  com1.Attach(0x2E8, 3);
  // The refused call carries the address where the UART really is. If it were stored before the
  // IRQ is checked, the open below would succeed.
  EXPECT_EQ(ComSetPort(1, 0x2E8, 16), kComBadIrq);
  EXPECT_EQ(ComSetPort(0, 0x2E8, 3), kComBadPort);
  EXPECT_EQ(Open(1), kComNoUart) << "the failed calls changed nothing";
  EXPECT_EQ(ComSetPort(1, 0x2E8, 3), kComOk);
  EXPECT_EQ(Open(1, 9600), kComOk);
  // 115200 / 9600 = 12.
  EXPECT_EQ(Divisor(0x2E8), 12);
  // IRQ 0 to 7 use the vectors from 08h up, so IRQ 3 is at 0Bh.
  EXPECT_EQ(pc::GetVector(0x0B), pc::RegisterEntry(ComIrqHandler(3)));
}

TEST_F(SerialTest, Ps2LayoutMovesPortsThreeToEight) {
  ComUsePS2Ports();
  // Indexed by port number; element 0 is a filler.
  const uint16_t bases[17] = {0,     0x3F8, 0x2F8, 0x3220, 0x3228, 0x4220, 0x4228, 0x5220, 0x5228,
                              0x3F8, 0x3F8, 0x3F8, 0x3F8,  0x3F8,  0x3F8,  0x3F8,  0x3F8};
  for (int port = 1; port <= 16; ++port) {
    EXPECT_EQ(portTable[port].baseAddress, bases[port]) << port;
    EXPECT_EQ(portTable[port].irq, port == 1 ? 4 : 3) << port;
  }
}

TEST_F(SerialTest, TableAsItStarts) {
  ComInitialise();
  const uint16_t bases[17] = {0,     0x3F8, 0x2F8, 0x3E8, 0x2E8, 0x3F8, 0x2F8, 0x3E8, 0x2E8,
                              0x3F8, 0x3F8, 0x3F8, 0x3F8, 0x3F8, 0x3F8, 0x3F8, 0x3F8};
  // Ports 5 to 8 repeat the first four addresses but not their IRQs: port 6 shares 2F8h with port
  // 2, yet has IRQ 4 instead of 3.
  const int irqs[17] = {0, 4, 3, 4, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
  for (int port = 1; port <= 16; ++port) {
    EXPECT_EQ(portTable[port].baseAddress, bases[port]) << port;
    EXPECT_EQ(portTable[port].irq, irqs[port]) << port;
  }
}

// The system configuration the fake BIOS reports.
uint8_t model = 0, submodel = 0;
bool configurationFails = false;

// Answers INT 15h, function C0h, with a table at ES:BX: a length word, then the model at offset 2
// and the submodel at offset 3. Other functions return with the registers unchanged.
void SystemConfiguration(pc::Registers& regs) {
  if (regs.ah() != 0xC0) return;
  regs.es = 0xF000;
  regs.bx = 0xE6F5;
  pc::PokeWord(0xF000, 0xE6F5, 8);
  pc::Poke(0xF000, 0xE6F7, model);
  pc::Poke(0xF000, 0xE6F8, submodel);
  // The table is filled in even on failure, so a driver that ignored the carry flag would still
  // find a Micro Channel model there.
  regs.setAh(configurationFails ? 0x86 : 0x00);
  regs.carry = configurationFails;
}

TEST_F(SerialTest, MicroChannelMachinesGetThePs2LayoutAndTheBiosWordsWin) {
  struct Case {
    uint8_t model, submodel;
    bool fails, microChannel;
  };
  // Model FCh is decided by its submodel. The last row repeats the model of the first, but the
  // BIOS call fails, so the ordinary layout stays.
  const Case cases[] = {
      {0xFA, 0x00, false, true},  {0xF8, 0x1B, false, true}, {0xFC, 0x04, false, true},
      {0xFC, 0x05, false, true},  {0xFC, 0x09, false, true}, {0xFC, 0x01, false, false},
      {0xFB, 0x00, false, false}, {0xFA, 0x00, true, false},
  };
  for (const Case& c : cases) {
    testsupport::BootTestMachine();
    serial::ResetState();
    model = c.model;
    submodel = c.submodel;
    configurationFails = c.fails;
    // The handler and the BIOS words have to be in place before ComInitialise, which takes the
    // layout from them.
    pc::SetVector(0x15, pc::RegisterEntry(SystemConfiguration));
    // 2E8h is port 2's address in neither layout, so finding it proves the word was used. The COM3
    // word equals the ordinary address and tells something just in the Micro Channel rows, where
    // it replaces 3220h.
    pc::PokeWord(0x40, 2, 0x2E8);  // COM2
    pc::PokeWord(0x40, 4, 0x3E8);  // COM3
    ComInitialise();
    SCOPED_TRACE(testing::Message() << std::hex << int(c.model) << " " << int(c.submodel));
    EXPECT_EQ(portTable[1].baseAddress, 0x3F8);
    EXPECT_EQ(portTable[2].baseAddress, 0x2E8) << "BIOS word";
    EXPECT_EQ(portTable[3].baseAddress, 0x3E8) << "BIOS word";
    EXPECT_EQ(portTable[4].baseAddress, c.microChannel ? 0x3228 : 0x2E8) << "no BIOS word";
    EXPECT_EQ(portTable[5].baseAddress, c.microChannel ? 0x4220 : 0x3F8);
    EXPECT_EQ(portTable[6].irq, c.microChannel ? 3 : 4);
  }
}

}  // namespace
