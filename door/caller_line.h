// What the session knows of the caller's line beyond PC_COMn (the line -COM
// names, the handle DOOR32.SYS names), handed to the machine at start-up;
// the door's port code then sees ports only.
#pragma once

namespace door {

// Hands the session's answers to the machine for COM port `port`, which
// wires the port to the caller's line unless PC_COMn does. Once, when the
// door first needs the line: for the drop file's port before it is opened,
// or, when start-up fails before then, for the port its message goes to
// (the -COM line is known from the command line on, the handle only once
// the drop file is read; every start-up message ends the program). Port 0
// (one the IRQ= / ADDR=&H options move, or above COM4) takes no caller's
// line, and a check of the door's set-up wires none.
void HandOverCallerLine(int port);

// A line for the caller is known without the drop file's handle: the one
// -COM names, or standard input and output when they are a board's line
// (never in a check of the door's set-up).
bool CallerLineGiven();

}  // namespace door
