// The orders file that configuration line 13 may name: every order form a
// caller receives is added to it, for the sysop, as plain text.
#pragma once
#include <string>
#include <vector>

namespace shop {

// A door text as the caller receives it with colour off: colour codes
// dropped, macros expanded.
std::string PlainText(const std::string& doorText);

// One order as the orders file keeps it: a heading with the date, time,
// node and caller, the form's lines in plain text, and a blank line; CR LF
// line ends.
std::string OrderRecord(const std::string& date, const std::string& time, int node,
                        const std::string& callerName, const std::vector<std::string>& formLines);

// Adds the received form (its door texts) to the orders file, when the
// configuration names one. A failure is told to the sysop on the local
// screen (and on standard error when there is no screen); the caller's
// session goes on.
void KeepReceivedOrder(const std::vector<std::string>& formLines);

}  // namespace shop
