// The pre-flight check: the door's own start-up steps and file lookups run
// against the shop's folder, each outcome a finding, nothing written.
#include "shop/preflight_check.h"

#include <cstdio>
#include <cstdlib>

#include "door/comm_port.h"
#include "door/door_init.h"
#include "door/door_state.h"
#include "door/dos_services.h"
#include "door/drop_file_readers.h"
#include "pc/command_lookup.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "pc/file_probes.h"
#include "pc/machine.h"
#include "pc/sysop_log.h"
#include "shop/main_menu.h"
#include "shop/money.h"
#include "shop/orders_file.h"
#include "shop/shop_settings.h"
#include "shop/shop_state.h"
#include "store/store_check.h"
#include "store/store_replace.h"
#include "text/trim.h"
#include "text/upper_case.h"

namespace shop {

namespace {

// Runs the door's start-up steps and file lookups as a trial and sums up whether a session would
// work. PreflightCheck lets its checks add their findings in turn to one Check; RunPreflightCheck
// prints them through PreflightLines and takes the exit code from SessionWouldWork. The checks
// share the door's own globals: the configuration fills doorSession and shopSettings, which the
// order checks read later, and the drop file readers fill callerRecord. So the configuration comes
// first, after the preflight flag and the log hold are set. One Problem is enough to turn the
// verdict; a Note is not.
struct Check {
  PreflightReport report;
  void Add(Finding kind, const std::string& text) { report.findings.push_back({kind, text}); }
};

// The file a DOS name reaches, as it is spelled on the disk.
std::string Spelling(const std::string& name) {
  const std::string path = pc::HostPath(name);
  // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole path stays.
  return path.substr(path.find_last_of('/') + 1);
}

// "" when the door could open `name` to show it, else the error it would
// end with.
std::string Unreadable(const std::string& name) {
  try {
    // Opening is the whole test: the file is closed at once and its contents are not read. Callers
    // ask FileExists first, so a missing file gets a finding of its own.
    pc::FileClose(pc::FileOpen(name, pc::FileMode::Input));
  } catch (const pc::DosError& error) {
    return pc::DosErrorMessage(error);
  }
  return "";
}

// Runs one of the door's start-up steps; false, with the messages it would
// have told, when it would have ended the program.
template <typename Step>
bool StartupStep(Step step, std::string& told) {
  // Emptied first so that older messages are not taken for this step's. The messages go into
  // `told` even when the step succeeds, two of them joined by a blank. Only ProgramEnd counts as
  // the step's failure; other exceptions pass through.
  door::doorSession.heldMessages.clear();
  bool done = true;
  try {
    step();
  } catch (const pc::ProgramEnd&) {
    done = false;
  }
  for (const std::string& message : door::doorSession.heldMessages)
    told += (told.empty() ? "" : " ") + message;
  door::doorSession.heldMessages.clear();
  return done;
}

// Lines 1 to 4 as DoorInit reads them, then the shop's lines 5 to 14 by the
// shop's own reader. False when the door would not start with it.
bool CheckConfiguration(Check& check, const std::string& name) {
  if (!door::FileExists(name)) {
    check.Add(Finding::Problem, "Configuration file ( " + name + " ) not found!");
    return false;
  }
  // The lines go straight into the session in the order of this array, and after the fourth the
  // file is left open for ReadShopSettings.
  std::string* lines[] = {&door::doorSession.dropFilePath, &door::doorSession.boardName,
                          &door::doorSession.sysopFirstName, &door::doorSession.sysopLastName};
  bool whole = true, readable = true;
  try {
    door::doorSession.configFile = pc::FileOpen(name, pc::FileMode::Input);
    // Once a line is missing, && keeps the later reads from happening: a file of two lines fails
    // at the third read, and sysopLastName keeps what it held.
    for (std::string* line : lines)
      whole = whole && pc::FileReadLine(door::doorSession.configFile, *line);
  } catch (const pc::DosError& error) {
    check.Add(Finding::Problem, "Could not read configuration file ( " + name +
                                    " ): " + pc::DosErrorMessage(pc::DosError(error.code, "")));
    // Clearing both flags leads into the clean-up below but holds back the finding about too few
    // lines, so one failure is told once.
    whole = readable = false;
  }
  if (!whole) {
    if (door::doorSession.configFile != 0) pc::FileClose(door::doorSession.configFile);
    door::doorSession.configFile = 0;
    if (readable)
      check.Add(Finding::Problem, "Input past end of file: configuration file ( " + name +
                                      " ) has fewer than 4 lines!");
    return false;
  }
  door::doorSession.sysopFullName =
      door::doorSession.sysopFirstName + " " + door::doorSession.sysopLastName;
  std::string told;
  if (!StartupStep([&] { ReadShopSettings(name); }, told)) {
    if (door::doorSession.configFile != 0) pc::FileClose(door::doorSession.configFile);
    door::doorSession.configFile = 0;
    check.Add(Finding::Problem, told);
    return false;
  }
  const ShopSettings& s = shopSettings;
  // Anything but N and Y is taken as the name of a state: OH with a percentage of 6 reads "sales
  // tax for callers in OH at 6%", and Y with none reads "sales tax for every caller, the
  // percentage asked".
  std::string tax = s.taxState == "N"   ? "no sales tax"
                    : s.taxState == "Y" ? "sales tax for every caller"
                                        : "sales tax for callers in " + s.taxState;
  if (s.taxState != "N")
    tax += s.taxPercent.empty() ? ", the percentage asked" : " at " + s.taxPercent + "%";
  check.Add(Finding::Ok, "configuration " + name + ": board " + door::doorSession.boardName +
                             ", sysop " + door::doorSession.sysopFullName + ", " + tax +
                             ", shipping " + text::TrimBoth(FormatPrice(s.shippingCharge)));
  return true;
}

// A display file the door shows with its ANSI variant (the name with a G).
void CheckShownWithVariant(Check& check, const std::string& name, bool needed,
                           const std::string& missing) {
  const bool plain = door::FileExists(name), ansi = door::FileExists(name + "G");
  const std::string label = "display file " + name + ": ";
  // The first file that cannot be opened ends the check, so the name gets one finding even when
  // both are bad. An absent file is passed over here and judged by the cases below.
  for (const auto& [there, file] : {std::pair{plain, name}, {ansi, name + "G"}}) {
    if (!there) continue;
    if (const std::string why = Unreadable(file); !why.empty()) {
      check.Add(Finding::Problem, label + Spelling(file) + " cannot be read (" + why +
                                      "); the door ends there with a run-time error");
      return;
    }
  }
  if (plain && ansi) {
    check.Add(Finding::Ok,
              label + Spelling(name) + ", and " + Spelling(name + "G") + " for ANSI callers");
  } else if (plain) {
    check.Add(Finding::Ok, label + Spelling(name) + " (no " + text::UpperCase(name) +
                               "G: ANSI callers see it too)");
  } else if (ansi && needed) {
    // With `needed` false a lone G file falls through to the last case and becomes a Note, so its
    // `missing` text has to mention that file, as the one for Welcome does.
    check.Add(Finding::Problem, label + "not there; callers without ANSI see " + missing +
                                    " (only " + Spelling(name + "G") + " is)");
  } else {
    check.Add(needed ? Finding::Problem : Finding::Note, label + "not there; " + missing);
  }
}

// A display file the door shows as it is.
void CheckShown(Check& check, const std::string& label, const std::string& name,
                const std::string& missing) {
  // Absence is a Note because the door just goes without the file. One that is there but cannot be
  // opened is a Problem, since the door would end on it.
  if (!door::FileExists(name)) {
    check.Add(Finding::Note, label + " " + text::UpperCase(name) + ": not there; " + missing);
    return;
  }
  if (const std::string why = Unreadable(name); !why.empty()) {
    check.Add(Finding::Problem, label + " " + Spelling(name) + " cannot be read (" + why +
                                    "); the door ends there with a run-time error");
    return;
  }
  check.Add(Finding::Ok, label + " " + Spelling(name));
}

void CheckDisplayFiles(Check& check) {
  CheckShownWithVariant(
      check, "Welcome", false,
      "no welcome screen is shown" +
          std::string(door::FileExists("WelcomeG") ? " (WELCOMEG alone is not)" : ""));
  CheckShownWithVariant(check, "Mainm", true, "\"No Menu is Available!\" instead of the menu");
  CheckShown(check, "help file", "SHOPWICK.HLP", "HELP shows \"Sorry, No help is Available\"");
  CheckShown(check, "ordering instructions", "Order.Inf",
             "the received order form goes without them");
}

// Damaged products told for one store; shopedit -check tells them all.
constexpr long kProductsShown = 3;

// StoreNames passes the name in upper case, so kStoreNameChars has to hold the upper-case letters.
// The empty name needs its own test because find_first_not_of finds nothing wrong with it.
bool StoreNameTypeable(const std::string& name) {
  return !name.empty() && name.size() <= static_cast<size_t>(kStoreNameLength) &&
         name.find_first_not_of(kStoreNameChars) == std::string::npos;
}

// Every .IDX / .DAT pair in the folder, by the name a caller types; a file
// no caller can reach is noted.
std::vector<std::string> StoreNames(Check& check) {
  std::vector<std::string> stores;
  for (const std::string& file : pc::FolderFileNames()) {
    const std::string upper = text::UpperCase(file);
    // The extension takes four characters, so five is the shortest file name with a store name in
    // front. The test also keeps the subtraction below from wrapping.
    if (upper.size() < 5) continue;
    const std::string extension = upper.substr(upper.size() - 4);
    if (extension != ".IDX" && extension != ".DAT") continue;
    const std::string name = upper.substr(0, upper.size() - 4);
    // This comes before the search for duplicates, so both halves of an unreachable pair are
    // noted: MY-TEAS.IDX and MY-TEAS.DAT give two Notes.
    if (!StoreNameTypeable(name)) {
      check.Add(Finding::Note, file + ": no store a caller can reach (a store name is 1 to " +
                                   std::to_string(kStoreNameLength) + " letters, digits and _)");
      continue;
    }
    bool known = false;
    // TEAS.IDX and TEAS.DAT give one TEAS. Either half alone is enough to be listed, which lets
    // CheckStore tell of the missing one.
    for (const std::string& store : stores) known = known || store == name;
    if (!known) stores.push_back(name);
  }
  return stores;
}

// A damaged store as a whole, and its first few products: with a file
// missing, what its products name follows from that.
void TellDamage(Check& check, const std::string& name, const std::string& label,
                const store::StoreBytes& bytes, const store::StoreCheckReport& result) {
  const bool fileMissing = !bytes.indexThere || !bytes.dataThere;
  long products = 0, more = 0;
  for (const store::StoreDamage& damage : result.damage) {
    if (damage.product != 0 && fileMissing) continue;
    // Product 0 marks damage to the store as a whole, which is not counted against the limit. Of
    // five findings on products three are told and `more` ends at 2; those skipped for a missing
    // file do not count.
    if (damage.product != 0 && ++products > kProductsShown) {
      ++more;
      continue;
    }
    check.Add(Finding::Problem, label + damage.finding);
  }
  // The result's last finding serves as the closing line, so an unsound result has to bring at
  // least one.
  check.Add(Finding::Problem,
            label + result.findings.back() +
                (more > 0 ? " (" + std::to_string(more) + " more findings)" : "") +
                "; shopedit -check " + name + " tells more");
}

void CheckStore(Check& check, const std::string& name) {
  const std::string label = "store " + name + ": ";
  if (name == "QUIT" || name == "HELP") {
    check.Add(Finding::Note, label + "the prompt takes " + name +
                                 " as its command; callers cannot reach the store");
    return;
  }
  // The store's own check, in its words, of the pair an open would see.
  store::StoreBytes bytes;
  store::StoreCheckReport result;
  try {
    // Text from StoreReplaceLeft is only noted and the check goes on. One try covers all three
    // calls, so a DOS error in any of them gives a single Problem and ends the check of this
    // store.
    const std::string stopped = store::StoreReplaceLeft(name);
    if (!stopped.empty()) check.Add(Finding::Note, label + stopped);
    bytes = store::ReadStoreBytes(name);
    result = store::CheckStoreBytes(name, bytes);
  } catch (const pc::DosError& error) {
    check.Add(Finding::Problem, label + pc::DosErrorMessage(error));
    return;
  }
  if (!result.sound) {
    TellDamage(check, name, label, bytes, result);
  } else if (bytes.index.size() < static_cast<size_t>(store::kIndexRecordLength)) {
    // An index can pass as sound and still be too short for one record. That is a Problem all the
    // same, because a caller could not shop there.
    check.Add(Finding::Problem, label + "the store has no products; the door does not open it");
  } else {
    // "store TEAS: 8 index records (8 products), 10 data records"
    check.Add(Finding::Ok, result.findings.front() + "; " + result.findings.back());
  }
}

void CheckStores(Check& check) {
  const std::vector<std::string> stores = StoreNames(check);
  if (stores.empty()) {
    check.Add(Finding::Problem, "no store in the folder: callers have nothing to shop");
    return;
  }
  for (const std::string& name : stores) CheckStore(check, name);
}

// The orders kept in ORDERS.NOT: one heading each.
long OrdersWaiting(const std::string& bytes) {
  long count = 0;
  const std::string heading = "Order received ";
  for (size_t at = 0; at < bytes.size();) {
    // A heading counts only at the start of a line. The form lines in an order record begin with a
    // blank, so an address reading "Order received" is not taken for another order.
    if (bytes.compare(at, heading.size(), heading) == 0) ++count;
    const size_t end = bytes.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return count;
}

void CheckOrders(Check& check, bool configured) {
  const ShopSettings& s = shopSettings;
  // When the configuration failed, the settings are not relied on and nothing is said about the
  // orders file. Orders already waiting in ORDERS.NOT are told all the same.
  const bool ordersFile = configured && !s.ordersFile.empty();
  if (ordersFile) {
    const std::string why = pc::AppendUnwritable(s.ordersFile);
    if (why.empty())
      check.Add(Finding::Ok,
                "orders file " + s.ordersFile + ": orders can be added" +
                    (door::FileExists(s.ordersFile) ? "" : " (it is made with the first)"));
    else
      check.Add(Finding::Problem, "orders file " + s.ordersFile + ": " + why +
                                      "; orders would go to " + kOrdersAside);
  } else if (configured) {
    check.Add(s.orderCommand.empty() ? Finding::Note : Finding::Ok,
              "no orders file (configuration line 13): orders are kept only in the callers' "
              "captures" +
                  std::string(s.orderCommand.empty() ? "" : " and passed to the order command"));
  }

  if (door::FileExists(kOrdersAside)) {
    try {
      const long waiting = OrdersWaiting(pc::FileReadWhole(kOrdersAside));
      if (waiting > 0)
        check.Add(Finding::Note, std::string(kOrdersAside) + ": " + std::to_string(waiting) +
                                     (waiting == 1 ? " order" : " orders") +
                                     " waiting that the orders file could not take; move them "
                                     "on by hand");
    } catch (const pc::DosError& error) {
      check.Add(Finding::Problem, std::string(kOrdersAside) + ": " + pc::DosErrorMessage(error));
    }
  }
  if (ordersFile) {
    // ORDERS.NOT is written only when an orders file is set, since KeepReceivedOrder skips
    // KeepInFiles without one. It is tested even if the orders file can be written now, because
    // that one may still be locked or full when an order comes.
    const std::string why = pc::AppendUnwritable(kOrdersAside);
    if (!why.empty())
      check.Add(Finding::Problem, std::string(kOrdersAside) + ": " + why +
                                      "; an order the orders file cannot take would be lost");
  }
}

void CheckLog(Check& check) {
  const std::string why = pc::SysopLogUnwritable();
  if (why.empty())
    check.Add(Finding::Ok,
              std::string("log ") + pc::kSysopLogName + ": lines can be added" +
                  (door::FileExists(pc::kSysopLogName) ? "" : " (it is made with the first)"));
  else
    check.Add(Finding::Note, std::string("log ") + pc::kSysopLogName + ": " + why +
                                 "; sessions go on, their lines are lost");
}

void CheckOrderCommand(Check& check) {
  const std::string& command = shopSettings.orderCommand;
  if (command.empty()) return;
  // The order of the cases matters: `builtin` and `path` are used only once the lookup has
  // reported no problem and could tell the program's name.
  const pc::CommandLookup lookup = pc::LookUpCommand(command);
  const std::string label = "order command (configuration line 14): ";
  if (!lookup.problem.empty())
    check.Add(Finding::Problem, label + lookup.problem + "; orders are not passed on");
  else if (lookup.unknowable)
    check.Add(Finding::Note, label + "the shell makes its program's name itself; not looked up");
  else if (lookup.builtin)
    check.Add(Finding::Ok, label + lookup.program + " is the shell's own");
  else
    check.Add(Finding::Ok, label + lookup.program + " is " + lookup.path);
}

void ReadDropFileAs(const std::string& type) {
  const door::DoorSession& s = door::doorSession;
  // PCB12 is compared by its first five characters, so longer types that begin with it share the
  // reader; the others must match whole. No type fits two of these tests, so at most one reader
  // runs, and for an unlisted type none does.
  if (type.compare(0, 5, "PCB12") == 0) door::ReadPcbSys12(s.irqOption, s.addrOption);
  if (type == "PCB14") door::ReadPcbSys14(s.irqOption, s.addrOption);
  if (type == "DOORSYS") door::ReadDoorSys(s.irqOption, s.addrOption);
  if (type == "DOOR32") door::ReadDoor32Sys(s.irqOption, s.addrOption);
  if (type == "RBBS") door::ReadDorInfo(s.irqOption, s.addrOption);
  if (type == "WILDCAT") door::ReadCallInfo(s.irqOption, s.addrOption);
}

// What the door's reader takes from the drop file, without the port.
void CheckDropFile(Check& check, const door::StartupCommand& command) {
  door::DoorSession& s = door::doorSession;
  s.dropFilePath = command.dropFilePath;
  s.nodeOption = command.node;
  s.comOption = command.comLine;
  s.irqOption = command.irqOption;
  s.addrOption = command.addrOption;
  s.dropFileType = door::DropFileTypeFor(s.dropFilePath);
  if (!command.dropFileType.empty()) s.dropFileType = command.dropFileType;
  if (s.dropFileType == "LOCAL") {
    check.Add(Finding::Ok, "drop file: none is read (LOCAL): a session at the console");
    return;
  }
  if (s.dropFileType.empty()) {
    check.Add(Finding::Problem,
              "drop file: Drop file ( " + s.dropFilePath + " ) is of no kind this door reads!");
    return;
  }
  std::string told;
  if (!StartupStep([&] { ReadDropFileAs(s.dropFileType); }, told)) {
    check.Add(Finding::Problem, "drop file: " + told);
    return;
  }
  const door::CallerRecord& c = door::callerRecord;
  const std::string label = "drop file " + s.dropFilePath + " (" + s.dropFileType + "): ";
  std::string line = "a local session";
  if (!door::IsLocalSession()) {
    // A port rate goes before the caller's speed: portRate 38400 with connectSpeed 14400 gives
    // 38400, and portRate 0 gives 14400. The rate test at the end has to make the same choice.
    const int32_t rate = s.portRate != 0 ? s.portRate : c.connectSpeed;
    line = "COM" + std::to_string(c.comPort) + " at " + std::to_string(rate) + " bit/s";
    // An option from the command line goes before the board's handle. Handle 0 counts as a handle;
    // only a negative one means there is none.
    if (!s.comOption.empty())
      line += " on " + s.comOption;
    else if (s.lineHandle >= 0)
      line += " on the board's handle " + std::to_string(s.lineHandle) +
              (s.lineTelnet ? " (a telnet socket)" : "");
  }
  check.Add(Finding::Ok, label + "caller " + text::TrimRight(c.callerName) + ", node " +
                             std::to_string(c.nodeNumber) + ", " + std::to_string(c.minutesLeft) +
                             " minutes left, " + (c.graphics == 1 ? "ANSI" : "plain text") + ", " +
                             line);
  // Added beside the Ok finding, not in its place: the values read are still shown, and the
  // verdict turns.
  if (c.minutesLeft <= 0)
    check.Add(Finding::Problem, label + "no time left: the session would end at once");
  const int32_t rate = s.portRate != 0 ? s.portRate : c.connectSpeed;
  if (!door::IsLocalSession() && !door::RateKnown(rate))
    check.Add(Finding::Problem,
              label + "the port cannot be opened at " + std::to_string(rate) + " bit/s");
}

}  // namespace

PreflightReport PreflightCheck(const std::string& commandTail) {
  Check check;
  const door::StartupCommand command = door::ParseCommandTail(commandTail);
  // A usage error returns before the preflight flag and the log hold are set, so the early exits
  // have nothing to undo.
  if (!command.error.empty() || !command.unknownOption.empty()) {
    check.report.usageError =
        !command.error.empty() ? command.error : "Unknown option " + command.unknownOption;
    return check.report;
  }
  // LOCAL in first place is taken as a missing configuration name, not as a file called LOCAL.
  if (command.configName.empty() || command.configName == "LOCAL") {
    check.report.usageError = "the configuration file comes first";
    return check.report;
  }
  // The door's steps as a check: no port, and no line handed to the
  // machine (HandOverCallerLine), so none is taken from standard input.
  door::doorSession.preflight = true;
  pc::SetLogHeld(true);

  const bool configured = CheckConfiguration(check, command.configName);
  CheckDisplayFiles(check);
  CheckStores(check);
  CheckOrders(check, configured);
  CheckLog(check);
  // Without settings there is no command to look up. The display, store and log checks do not need
  // the configuration and run either way, so a bad one does not hide their findings.
  if (configured) CheckOrderCommand(check);
  // Last: a reader that fails ends the door's program, which the check
  // takes as a finding.
  if (command.dropFileGiven) CheckDropFile(check, command);
  door::doorSession.preflight = false;
  pc::SetLogHeld(false);
  return check.report;
}

bool SessionWouldWork(const PreflightReport& report) {
  if (!report.usageError.empty()) return false;
  for (const PreflightFinding& finding : report.findings)
    if (finding.kind == Finding::Problem) return false;
  return true;
}

std::vector<std::string> PreflightLines(const PreflightReport& report) {
  std::vector<std::string> lines;
  long problems = 0;
  // A report with a usage error has no findings and would get the good verdict here, so
  // RunPreflightCheck turns it away before calling this.
  for (const PreflightFinding& finding : report.findings) {
    const char* kind = finding.kind == Finding::Ok     ? "ok: "
                       : finding.kind == Finding::Note ? "note: "
                                                       : "problem: ";
    problems += finding.kind == Finding::Problem;
    lines.push_back(kind + finding.text);
  }
  lines.push_back(problems == 0 ? "verdict: a session would work"
                                : "verdict: a session would not work (" + std::to_string(problems) +
                                      (problems == 1 ? " problem)" : " problems)"));
  return lines;
}

int RunPreflightCheck(const std::string& commandTail) {
  const PreflightReport report = PreflightCheck(commandTail);
  if (!report.usageError.empty()) {
    std::fprintf(stderr, "shopwick --check: %s\n%s\n", report.usageError.c_str(), kPreflightUsage);
    return 2;
  }
  for (const std::string& line : PreflightLines(report)) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  // The exit code is 0 when a session would work, 1 when a Problem was found and 2 for a command
  // line that could not be used, so a script can tell the three apart.
  return SessionWouldWork(report) ? 0 : 1;
}

int PreflightProgram(int argc, char** argv) {
  // argv[1], the word that chose this mode, is left out: `shopwick --check shop.cnf` runs on as
  // `shopwick shop.cnf`. argc must be at least 2, or the range from argv + 2 would begin past its
  // end.
  std::vector<char*> arguments{argv[0]};
  arguments.insert(arguments.end(), argv + 2, argv + argc);
  setenv("PC_DISPLAY", "none", 1);  // the findings on standard output, no screen drawn
  return pc::RunProgram(RunPreflightCheck, static_cast<int>(arguments.size()), arguments.data(),
                        pc::ProgramKind::SysopOnly);
}

}  // namespace shop
