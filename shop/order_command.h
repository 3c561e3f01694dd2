// The order command that configuration line 14 may hold: each order a
// caller receives is handed to it (on its standard input, as the orders
// file keeps it), so the sysop can have orders mailed or passed on.
#pragma once
#include <string>

namespace shop {

// How long the command may run before it is ended.
constexpr double kOrderCommandSeconds = 60;

// Starts the configured command for one order and returns at once; the
// command's output and failure go to the sysop's log. Nothing without
// line 14.
void RunOrderCommand(const std::string& orderText);

}  // namespace shop
