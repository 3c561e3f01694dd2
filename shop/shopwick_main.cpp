// The door program: --help and --version as Linux programs answer them,
// --check for the sysop, else the shop's main routine on the machine.
#include <cstdio>
#include <cstring>
#include <string>

#include "door/door_init.h"
#include "pc/machine.h"
#include "shop/main_menu.h"
#include "shop/preflight_check.h"

namespace {

// After the usage line.
constexpr char kHelp[] =
    "       shopwick --check CONFIG [-D DROPFILE] [-N NODE]\n"
    "A shopping door for bulletin board systems.\n"
    "\n"
    "  CONFIG        the door configuration file (line 1: the drop file's path)\n"
    "  -D, -DROPFILE the board's drop file for this call, over configuration line 1\n"
    "                (PCBOARD.SYS, DOOR.SYS, DOOR32.SYS, CALLINFO.BBS, DORINFOn.DEF)\n"
    "  -N, -NODE     the node number, when the drop file gives none\n"
    "  -COM LINE     the caller's line, as a PC_COMn value: stdio, fd:N,\n"
    "                tcp:HOST:PORT, tcp-listen:HOST:PORT, tty:PATH, with modifiers\n"
    "                telnet, settled, notelnet, utf8, baud, addr=HEX, irq=N\n"
    "  KEYWORD       LOCAL, IRQ=n, ADDR=&Hnnn, PS2, PCB121, PCB122, DOORSYS, RBBS,\n"
    "                WILDCAT, NETWORK\n"
    "  --check       looks the shop in the current directory over before a board\n"
    "                offers the door (configuration, display files, stores, orders\n"
    "                file, log, order command, the drop file given): 0 a session\n"
    "                would work, 1 it would not; nothing is written or run\n"
    "\n"
    "Exit codes: 0 the session ended in order, 1 a run-time error, 2 a bad command\n"
    "line or configuration file, 3 a missing, unreadable or unknown drop file,\n"
    "4 the caller's port or line cannot be opened.\n"
    "See shopwick(1).\n";

// Passed to pc::RunProgram by main, which hands it the command tail as one string.
int ShopMain(const std::string& commandTail) {
  shop::RunShop(commandTail);
}

}  // namespace

int main(int argc, char** argv) {
  // Only an exact two-word command line counts; with more words --help or --version goes on to the
  // door as an ordinary command tail.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    // The door's own usage comes first, and kHelp opens with an indented second usage line to
    // stand under it.
    std::printf("%s\n%s", door::kDoorUsage, kHelp);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    // SHOPWICK_VERSION is joined to its neighbours at compile time, so the build must define it as
    // a quoted string.
    std::fputs("shopwick " SHOPWICK_VERSION "\n", stdout);
    return 0;
  }
  // Longer command lines are taken here, since CONFIG and its options follow. The arguments go
  // over whole, with "--check" still in argv[1], and the result is the exit code: 0, 1 or 2.
  if (argc >= 2 && std::strcmp(argv[1], "--check") == 0) return shop::PreflightProgram(argc, argv);
  // Everything else, a bare command included, is the door's to answer.
  return pc::RunProgram(ShopMain, argc, argv);
}
