// What the line's own files share: the output buffer (line_output.cpp),
// reading input (line_input.cpp), the telnet and UTF-8 filters
// (line_filters.cpp) and the carrier (line_carrier.cpp). The rest of the
// machine sees line.h only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/line.h"

namespace pc {

inline size_t LinePendingOutput(const Line& l) {
  return l.outEnd - l.outWritten;
}
inline size_t LinePendingInput(const Line& l) {
  return l.in.size() - l.inTaken;
}

// --- line_carrier.cpp ---------------------------------------------------------
// Adds or removes a poll source for one side of the line (`source` its id,
// -1 while unwatched); a line without carrier is never watched.
void LineWatch(Line& l, int& source, int fd, short events, void (*ready)(void*, short), bool on);

// --- line_output.cpp ----------------------------------------------------------
// After every change to the buffer, its counts or the carrier.
void NoteLineOutput(Line& l);
void LineAppend(Line& l, const char* bytes, size_t count);
void LineAppend(Line& l, const std::string& bytes);
void LineClearOutput(Line& l);
void LineWatchOutput(Line& l, bool on);
// The UART's transmitter: false holds it (the buffer is full).
bool LineTransmit(void* context, uint8_t byte);

// --- line_input.cpp -----------------------------------------------------------
void LineWatchInput(Line& l, bool on);
// One read of what the descriptor has; true when it gave bytes.
bool LineReadInput(Line& l);
// The UART's receiver: false when nothing waits.
bool LineReceive(void* context, uint8_t& byte);

// --- line_filters.cpp ---------------------------------------------------------
// A byte for the caller, in the line's encoding (UTF-8, telnet's doubled IAC).
void LineAppendOutput(Line& l, uint8_t byte);
// Received bytes through the telnet and UTF-8 filters into `l.in`; telnet's
// answers to the caller in `reply`.
void LineFilterInput(Line& l, const uint8_t* bytes, size_t count, std::string& reply);

}  // namespace pc
