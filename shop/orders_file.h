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

// Where an order goes that the orders file cannot take: beside the door,
// in the current directory.
constexpr const char* kOrdersAside = "ORDERS.NOT";

// Adds the received form (its door texts) to the orders file, when the
// configuration names one. While another node holds the file's lock the
// door waits for it as long as the caller is there. When the file cannot
// take the order (the caller left with the lock still held, a read-only
// file, a full disk), the order goes whole to ORDERS.NOT instead. What
// happened is told to the sysop on the local screen (and on standard error
// when there is no screen); the caller notices nothing and the session
// goes on.
void KeepReceivedOrder(const std::vector<std::string>& formLines);

}  // namespace shop
