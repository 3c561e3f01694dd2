// The shop's records, one each for the whole program, and their reset.
#pragma once
#include "shop/order_form.h"
#include "shop/shop_settings.h"
#include "shop/store_browsing.h"

namespace shop {

extern ShopSettings shopSettings;
extern OpenStore openStore;
extern OrderForm orderForm;

// Closes the open store and puts every shop record back to its state at
// program start (tests). The door below has a reset of its own.
void ResetState();

}  // namespace shop
