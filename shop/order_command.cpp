// The order command: the order's text to a command of the sysop's, run
// apart from the caller's session.
#include "shop/order_command.h"

#include "pc/detached_command.h"
#include "pc/sysop_log.h"
#include "shop/shop_settings.h"
#include "shop/shop_state.h"

namespace shop {

void RunOrderCommand(const std::string& orderText) {
  if (shopSettings.orderCommand.empty()) return;
  pc::DetachedCommand command;
  command.command = shopSettings.orderCommand;
  command.input = orderText;
  command.label = "Order command";
  command.limitSeconds = kOrderCommandSeconds;
  std::string error;
  if (!pc::StartDetachedCommand(command, error))
    pc::LogEvent("Order command not started: " + error);
}

}  // namespace shop
