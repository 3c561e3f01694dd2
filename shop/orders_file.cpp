// The orders file. Each order is added in one piece under a lock (the file
// service's append), so the orders of two nodes receiving at the same
// moment never mix, and a failed write leaves no half order behind.
#include "shop/orders_file.h"

#include <cstdio>

#include "door/caller_output.h"
#include "door/caller_record.h"
#include "door/display_files.h"
#include "door/door_session.h"
#include "door/door_state.h"
#include "door/local_windows.h"
#include "pc/clock.h"
#include "pc/display.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "shop/order_command.h"
#include "shop/shop_settings.h"
#include "shop/shop_state.h"
#include "shop/shop_text.h"

namespace shop {

using namespace text;
using namespace door;

namespace {

void TellSysop(const std::string& message) {
  int window = doorSession.currentWindow;
  WinSetAttribute(window, ColorAttribute(12, 0));
  WinWrite(window, message + "\r\n");
  SetLocalColor(outputState.currentFg, outputState.currentBg);
  if (!pc::DisplayPresent()) {
    std::fputs((message + "\n").c_str(), stderr);
    std::fflush(stderr);
  }
}

}  // namespace

std::string PlainText(const std::string& doorText) {
  std::string plain;
  for (size_t position = 0; position < doorText.size();) {
    TextPiece piece = ReadTextPiece(doorText, position);
    if (piece.kind == TextPieceKind::Plain)
      plain += doorText.substr(position, piece.length);
    else if (piece.kind == TextPieceKind::Macro)
      plain += ExpandMacro(doorText.substr(position, piece.length));
    position += piece.length;
  }
  return plain;
}

std::string OrderRecord(const std::string& date, const std::string& time, int node,
                        const std::string& callerName, const std::vector<std::string>& formLines) {
  std::string record = "Order received " + date + " " + time + " on node " + std::to_string(node) +
                       " by " + TrimRight(callerName) + "\r\n";
  for (const std::string& line : formLines) record += PlainText(line) + "\r\n";
  return record + "\r\n";
}

void KeepReceivedOrder(const std::vector<std::string>& formLines) {
  const std::string& file = shopSettings.ordersFile;
  std::string record = OrderRecord(pc::ClockDateText(), pc::ClockTimeText(),
                                   callerRecord.nodeNumber, callerRecord.callerName, formLines);
  if (!file.empty()) {
    try {
      pc::FileAppendWhole(file, record);
    } catch (const pc::DosError& error) {
      TellSysop("Order not kept in the orders file " + file + ": " + pc::DosErrorMessage(error));
    }
  }
  RunOrderCommand(record);
}

}  // namespace shop
