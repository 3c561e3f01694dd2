// What a caller types into the order form goes everywhere as typed: the
// fields, the form on the screen and in the capture, the orders file and
// the delete message show colour-code and macro lookalikes as plain text,
// and control characters are never taken into a field.
#include "door/door_state.h"
#include "shop/order_form.h"
#include "shop/order_printout.h"
#include "shop/shop_state.h"
#include "shop_test_session.h"

namespace {

using shoptest::ShopTest;

class CallerText : public ShopTest {
 protected:
  // Every order form drawn for the caller (View and capture), line by line
  // (View's starts on a cleared screen).
  static std::vector<std::vector<std::string>> FormsSent(std::string sent) {
    std::erase(sent, '\f');
    std::vector<std::vector<std::string>> forms;
    std::vector<std::string>* form = nullptr;
    for (const std::string& line : Lines(sent)) {
      if (line.rfind(" \xDA", 0) == 0) form = &forms.emplace_back();
      if (form) form->push_back(line);
      if (form && line.rfind(" \xC0", 0) == 0) form = nullptr;
    }
    return forms;
  }
};

std::string Pad(const std::string& text, size_t width) {
  std::string padded = text.substr(0, width);
  padded.resize(width, ' ');
  return padded;
}

TEST_F(CallerText, TheOrderFormTakesAndShowsWhatTheCallerTyped) {
  struct Case {
    std::string typed;  // into each of the six questions (each cut to its length)
    std::string taken;  // what a field holds: capitals, control characters left out
  };
  const Case cases[] = {
      {"@BOARDNAME@@USER@", "@BOARDNAME@@USER@"},
      // Lower case becomes the macro and code spelling once stored in capitals.
      {"@x0c@homephone@@x4f", "@X0C@HOMEPHONE@@X4F"},
      {"@cls@@beep@@wait@@more@", "@CLS@@BEEP@@WAIT@@MORE@"},
      {"mail@home @@ @Xb@Xi@", "MAIL@HOME @@ @XB@XI@"},
      {"a\x1b[1mb\x07"
       "c\x0c"
       "d\x1a\x01\x1b",
       "A[1MBCD"},
  };
  const size_t lengths[6] = {25, 25, 25, 16, 2, 5};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taken);
    Boot();
    MakeStore("GIFTS", NumberedProducts(1));
    EnterStore("GIFTS");
    AddOrderEntry(1);
    shopSettings.taxState = "N";
    shopSettings.ordersFile = "ORDERS.TXT";
    std::filesystem::remove("ORDERS.TXT");
    callerRecord.callerName = "@BOARDNAME@ \x1b[5mJANE";  // the board's name for the caller
    Type("F");
    for (int i = 0; i < 6; ++i) Type(c.typed + "\r");
    Type("y");                   // everything correct
    Type("Vx");                  // view, any key
    Type("Rxy");                 // receive between the two capture prompts
    Type("D" + c.typed + "\r");  // delete a reference nothing has
    Type("Q");
    OrderMenu();
    EXPECT_TRUE(AllTyped());

    std::string field[6];
    for (int i = 0; i < 6; ++i) field[i] = c.taken.substr(0, lengths[i]);
    const std::string shipTo[4] = {field[0], field[1], field[2],
                                   field[3] + "/" + field[4] + "/" + field[5]};
    EXPECT_EQ(orderForm.shipName, Pad(shipTo[0], 25));
    EXPECT_EQ(orderForm.shipCityStateZip, Pad(shipTo[3], 25));

    std::vector<std::vector<std::string>> forms = FormsSent(Sent());
    ASSERT_EQ(forms.size(), 2u) << "View and the capture";
    for (const std::vector<std::string>& form : forms) {
      ASSERT_EQ(form.size(), 13u);
      for (const std::string& line : form) EXPECT_EQ(line.size(), 79u) << line;
      EXPECT_EQ(form[7].substr(31, 25), Pad("SHIP TO:", 25));
      for (size_t k = 0; k < 4; ++k) EXPECT_EQ(form[8 + k].substr(31, 25), Pad(shipTo[k], 25));
    }
    EXPECT_EQ(forms[0], forms[1]);

    const std::string kept = testsupport::ReadFile("ORDERS.TXT");
    std::string body;
    for (const std::string& line : forms[1]) body += line + "\r\n";
    const size_t heading = kept.find("\r\n") + 2;
    EXPECT_EQ(kept.substr(34, heading - 34), " on node 1 by @BOARDNAME@ [5mJANE\r\n");
    EXPECT_EQ(kept.substr(heading), body + "\r\n");
    EXPECT_EQ(kept.find('\x1b'), std::string::npos);

    EXPECT_TRUE(Contains(Sent(), "[" + c.taken.substr(0, 6) + "] Not Found\r\n"));
  }
}

}  // namespace
