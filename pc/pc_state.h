// The machine's records, one for each piece in the piece's own file (as an
// emulator keeps each device's state in its struct), and their one reset.
#pragma once

namespace pc {

// Every record of the machine back to its state at program start: no
// lines and no UARTs (each line closed, the signals given back), no DOS
// file open, the sysop's terminal given back, fresh memory and vectors, no
// port mapped, no poll source or idle hook, the PIC, the speaker, the video
// and keyboard BIOS, DOS and the sysop's log as at power-on, an empty exit
// chain and no observer. Two things belong to the process rather than to
// a machine and stay: machine time (it never goes back) and the handlers'
// entry points (a handler keeps its address). Boot calls it first.
void ResetState();

}  // namespace pc
