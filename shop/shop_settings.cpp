// The shop's settings from the door configuration file, and the identity
// texts the door session shows.
#include "shop/shop_settings.h"

#include <cstdio>

#include "door/caller_record.h"
#include "door/door_init.h"
#include "door/door_state.h"
#include "door/local_windows.h"
#include "door/startup_failure.h"
#include "pc/display.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "shop/shop_state.h"
#include "shop/shop_text.h"
#include "text/number_text.h"
#include "text/trim.h"

namespace shop {

void SetIdentityTexts() {
  door::doorSession.programName = kProgramName;
  door::doorSession.programVersion = kProgramVersion;
  door::doorSession.exitMessage = kExitMessage;
  door::doorSession.exitMessageColour = 14;
  door::doorSession.makerNotice = kMakerNotice;
  door::doorSession.makerNoticeColour = 14;
}

namespace {

// One field of a comma-separated line from `position`: blanks around it are
// dropped, and a field that opens with a double quote runs to the closing
// one (commas inside it included). Leaves `position` after the comma.
std::string ReadField(const std::string& line, size_t& position) {
  while (position < line.size() && line[position] == ' ') ++position;
  std::string field;
  if (position < line.size() && line[position] == '"') {
    size_t close = line.find('"', position + 1);
    if (close == std::string::npos) close = line.size();
    field = line.substr(position + 1, close - position - 1);
    position = close + 1;
    size_t comma = line.find(',', std::min(position, line.size()));
    position = comma == std::string::npos ? line.size() : comma + 1;
    return field;
  }
  size_t comma = line.find(',', position);
  size_t end = comma == std::string::npos ? line.size() : comma;
  field = text::TrimBoth(line.substr(position, end - position));
  position = comma == std::string::npos ? line.size() : comma + 1;
  return field;
}

// A start-up failure like the door's own; the port is open by now, so the
// caller is told too and the session ends in order.
[[noreturn]] void MissingLine(const std::string& configName, int lineNumber) {
  door::StartupMessage("Input past end of file: configuration file ( " + configName +
                           " ) has no line " + std::to_string(lineNumber) +
                           " (the shop needs lines 5 to 12)!",
                       12);
  door::StartupFailed(door::kExitBadSetup);
}

}  // namespace

void ParseTaxLine(const std::string& line, std::string& taxState, std::string& taxPercent) {
  size_t position = 0;
  taxState = ReadField(line, position);
  taxPercent = ReadField(line, position);
}

float TaxRateFromPercent(const std::string& percent) {
  return static_cast<float>(text::NumberValue(percent) * 0.01);
}

float StartingTaxRate(const std::string& taxState, const std::string& taxPercent) {
  if (taxState == "N" || taxPercent.empty()) return 0;
  return TaxRateFromPercent(taxPercent);
}

void ReadShopSettings(const std::string& configName) {
  std::string lines[8];  // configuration lines 5 to 12
  for (int i = 0; i < 8; ++i) {
    if (door::doorSession.configFile == 0 ||
        !pc::FileReadLine(door::doorSession.configFile, lines[i]))
      MissingLine(configName, 5 + i);
  }
  std::string ordersLine;  // line 13 may be left out
  if (pc::FileReadLine(door::doorSession.configFile, ordersLine))
    shopSettings.ordersFile = text::TrimBoth(ordersLine);
  std::string commandLine;  // so may line 14
  if (pc::FileReadLine(door::doorSession.configFile, commandLine))
    shopSettings.orderCommand = text::TrimBoth(commandLine);
  pc::FileClose(door::doorSession.configFile);
  door::doorSession.configFile = 0;

  for (int i = 0; i < kRemitLines; ++i) shopSettings.remitAddress[i] = lines[1 + i];
  ParseTaxLine(lines[6], shopSettings.taxState, shopSettings.taxPercent);
  shopSettings.shippingCharge = static_cast<float>(text::NumberValue(lines[7]));

  shopSettings.taxState = text::UpperCase(shopSettings.taxState);
  shopSettings.taxRate = StartingTaxRate(shopSettings.taxState, shopSettings.taxPercent);
  for (std::string& line : shopSettings.remitAddress) line = door::FixedText(line, kRemitWidth);
  if (!door::doorSession.sysopFullName.empty()) door::doorSession.sysopFullName = lines[0];
}

}  // namespace shop
