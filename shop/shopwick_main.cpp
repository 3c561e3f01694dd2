// The door program: the shop's main routine on the machine.
#include <string>

#include "pc/machine.h"
#include "shop/main_menu.h"

namespace {

int ShopMain(const std::string& commandTail) {
  shop::RunShop(commandTail);
}

}  // namespace

int main(int argc, char** argv) {
  return pc::RunProgram(ShopMain, argc, argv);
}
