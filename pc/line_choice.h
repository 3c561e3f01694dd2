// The line a COM port gets when PC_COMn leaves it unwired, chosen once at
// the program's start-up from what its command line and its drop file say,
// as an emulator fixes its backends before the guest runs. The program
// above hands its answers over and then sees ports only.
#pragma once
#include <string>

namespace pc {

struct Settings;

// What the program's start-up has learnt of the line beyond PC_COMn.
struct LineAnswers {
  int port = 0;                // the COM port (1-4, at its standard place) the line is for
  std::string named;           // a line the command line names, as a PC_COMn value
  int descriptor = -1;         // an inherited descriptor the drop file names, or -1
  bool telnetSettled = false;  // ...a telnet socket already negotiated on
};

// How a COM port's line stands.
enum class PortLine {
  Settings,  // PC_COMn wires it, and its line is connected
  Answered,  // wired to the line the answers give
  None,      // no line is known for it (no UART is there)
  Broken,    // PC_COMn's line could not be connected
  Failed,    // the answers' line is not understood or could not be connected
};
struct PortWiring {
  PortLine line = PortLine::None;
  std::string value;  // the answers' line (a PC_COMn value), for a message
  std::string error;  // why it is Broken or Failed
};

// The program hands its answers over once, when it first needs the line,
// and then sees ports only. Wires COM port answers.port unless PC_COMn
// does: to the line the answers name, else to their descriptor while it is
// open, else to standard input and output when they are a line (the
// settings allow it, and they are a pipe, a socket or a terminal a board
// made for this process, not the sysop's screen); and keeps how the port
// stands. A port outside 1-4 is left alone.
void ChoosePortLine(const LineAnswers& answers);
// How COM port `port` stands: as ChoosePortLine left it, else as PC_COMn
// left it (Settings, Broken, or None for a port it leaves unwired).
PortWiring PortLineOf(int port);
// Standard input and output are a line a port may take.
bool StdioIsLine();

// --- For the machine ----------------------------------------------------------
// Boot, after the display: whether standard input and output are a line.
void LineChoiceBoot(const Settings& settings);
// Standard input is a terminal that a board made for this process: its
// controlling terminal, with the process the session's leader (a board's
// child on a pty). A sysop's shell leads its own session instead.
bool StdinIsBoardTerminal();
// The two descriptors are open on the same file, socket, pipe or device.
bool SameFile(int a, int b);

}  // namespace pc
