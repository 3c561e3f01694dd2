// The orders file. Each order is added in one piece under a lock (the file
// service's append), so the orders of two nodes receiving at the same
// moment never mix, and a failed write leaves no half order behind; an
// order the file cannot take goes to ORDERS.NOT instead.
#include "shop/orders_file.h"

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/comm_port.h"
#include "door/display_files.h"
#include "door/door_state.h"
#include "door/local_windows.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "pc/idle.h"
#include "pc/sysop_log.h"
#include "shop/order_command.h"
#include "shop/shop_settings.h"
#include "shop/shop_state.h"
#include "shop/shop_text.h"

namespace shop {

namespace {

// On the local screen, in the log, and on standard error when there is no
// screen and it is not the caller's line.
void TellSysop(const std::string& message) {
  int window = door::doorSession.currentWindow;
  door::WinSetAttribute(window, door::ColorAttribute(12, 0));
  door::WinWrite(window, message + "\r\n");
  door::SetLocalColor(door::outputState.currentFg, door::outputState.currentBg);
  pc::TellSysop(message, false);
}

}  // namespace

std::string PlainText(const std::string& doorText) {
  std::string plain;
  for (size_t position = 0; position < doorText.size();) {
    door::TextPiece piece = door::ReadTextPiece(doorText, position);
    if (piece.kind == door::TextPieceKind::Plain)
      plain += doorText.substr(position, piece.length);
    else if (piece.kind == door::TextPieceKind::Macro)
      plain += door::ExpandMacro(doorText.substr(position, piece.length));
    position += piece.length;
  }
  return plain;
}

std::string OrderRecord(const std::string& date, const std::string& time, int node,
                        const std::string& callerName, const std::vector<std::string>& formLines) {
  // The name as the board gave it, but without control characters, so the
  // file holds no escape sequence.
  std::string name;
  for (char c : text::TrimRight(callerName))
    if (static_cast<unsigned char>(c) >= 32 && c != '\x7f') name += c;
  std::string record = "Order received " + date + " " + time + " on node " + std::to_string(node) +
                       " by " + name + "\r\n";
  for (const std::string& line : formLines) record += PlainText(line) + "\r\n";
  return record + "\r\n";
}

namespace {

constexpr uint64_t kLongWaitNanos = 5'000'000'000;
// Another program's lock is no input the machine can wait for: the loop
// tries again this often in real time, whatever the door's clock does.
constexpr uint64_t kLockLookNanos = 100'000'000;

// Adds the record to `file` whole, waiting at the machine's idle point while
// another program holds the file's lock, for as long as the caller is there
// when `whileCallerStays` (a caller gone ends the wait), else until it is
// free. Gives "" once the record is in, else why it is not.
std::string AppendWhenFree(const std::string& file, const std::string& record,
                           bool whileCallerStays) {
  const uint64_t start = pc::ClockNanos();
  bool told = false;
  for (;;) {
    try {
      if (pc::FileTryAppendWhole(file, record)) return "";
    } catch (const pc::DosError& error) {
      return pc::DosErrorMessage(error);
    }
    if (whileCallerStays && !door::CarrierPresent())
      return "still locked by another program when the caller left";
    // Nodes adding at once hold it for moments; a longer wait is told.
    if (!told && pc::ClockNanos() - start >= kLongWaitNanos) {
      TellSysop("Waiting for " + file + ", locked by another program...");
      told = true;
    }
    pc::LookWithin(kLockLookNanos);
    pc::Idle();
  }
}

// The one place that tells of an order kept aside (the sysop's log takes
// its line from here as well).
void NoteOrderKeptAside(const std::string& file, const std::string& why) {
  TellSysop("Order kept in " + std::string(kOrdersAside) + ", not in the orders file " + file +
            ": " + why);
}

}  // namespace

namespace {

// In the orders file, else in ORDERS.NOT, else told as lost.
void KeepInFiles(const std::string& file, const std::string& record) {
  std::string why = AppendWhenFree(file, record, true);
  if (why.empty()) {
    pc::LogEvent("Order by " + text::TrimRight(door::callerRecord.callerName) +
                 " kept in the orders file " + file);
    return;
  }
  // Beside the door, whatever became of the caller: the order is never lost
  // to the orders file.
  std::string asideWhy = AppendWhenFree(kOrdersAside, record, false);
  if (asideWhy.empty()) {
    NoteOrderKeptAside(file, why);
    return;
  }
  TellSysop("Order lost: the orders file " + file + ": " + why + "; " + kOrdersAside + ": " +
            asideWhy);
}

}  // namespace

void KeepReceivedOrder(const std::vector<std::string>& formLines) {
  const std::string& file = shopSettings.ordersFile;
  std::string record =
      OrderRecord(pc::ClockDateText(), pc::ClockTimeText(), door::callerRecord.nodeNumber,
                  door::callerRecord.callerName, formLines);
  if (!file.empty()) KeepInFiles(file, record);
  RunOrderCommand(record);
}

}  // namespace shop
