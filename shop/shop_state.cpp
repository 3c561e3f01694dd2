// The shop's records and their reset.
#include "shop/shop_state.h"

namespace shop {

ShopSettings shopSettings;
OpenStore openStore;
OrderForm orderForm;

void ResetState() {
  store::StoreClose(openStore.files);
  openStore = OpenStore{};
  shopSettings = ShopSettings{};
  orderForm = OrderForm{};
}

}  // namespace shop
