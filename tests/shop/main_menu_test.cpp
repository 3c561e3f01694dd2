// The main menu: the store prompt, QUIT, HELP, store names and the menu
// file.
#include "shop/main_menu.h"

#include "shop/shop_state.h"
#include "shop_test_session.h"

using namespace shop;

namespace {

using shoptest::ShopTest;

// Plays whole sessions at the main menu and checks what the caller saw and what the sysop's log
// recorded. The menu ends by leaving the program, so a test first creates the store files and
// queues the complete input, then calls RunUntilQuit, and afterwards looks at the sent text, the
// screens or the log. A test that plays a second session boots again and must set the identity
// texts again before typing.
class MainMenuTest : public ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    SetIdentityTexts();
  }
  // Runs the menu until the caller's QUIT ends the program.
  void RunUntilQuit() {
    ExitCodeOf([] { MainMenu(); });
    // Keys left over would mean that the menu ended before it reached the typed QUIT.
    EXPECT_TRUE(AllTyped());
    EXPECT_TRUE(Contains(Sent(), "Exiting the Shopwick System..."));
  }
};

TEST_F(MainMenuTest, QuitInAnyCase) {
  for (const char* quit : {"quit", "Quit", "QUIT"}) {
    Boot();
    SetIdentityTexts();
    Type(std::string(quit) + "\r");
    RunUntilQuit();
  }
}

TEST_F(MainMenuTest, TheMenuFileOrItsMissingMessage) {
  // The empty answer must bring the prompt back; if it ended the session, "quit" would be left
  // untyped.
  Type("\rquit\r");
  RunUntilQuit();
  EXPECT_TRUE(Contains(Sent(), "No Menu is Available!"));

  Boot();
  SetIdentityTexts();
  WriteFile("MAINM", "Our stores: GIFTS, BOOKS\r\n");
  Type("quit\r");
  RunUntilQuit();
  // Screen 0 is what was sent before the first clearing, so the menu is screen 1.
  std::vector<std::string> lines = Lines(Screens().at(1));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Our stores: GIFTS, BOOKS");
  EXPECT_EQ(lines[1], std::string(16, ' ') + "[480 Minutes Left]  Command or Store Name: quit");
}

TEST_F(MainMenuTest, HelpShowsTheHelpFile) {
  // The x answers the pause after the help. If the pause did not take it, the menu would read
  // "xquit" and the session would not end.
  Type("help\rxquit\r");
  RunUntilQuit();
  EXPECT_TRUE(Contains(Sent(), "Sorry, No help is Available"));

  Boot();
  SetIdentityTexts();
  WriteFile("SHOPWICK.HLP", "Type a store's name to shop there.\r\n");
  Type("HELP\rxquit\r");
  RunUntilQuit();
  std::string help;
  for (const std::string& screen : Screens())
    if (Contains(screen, "[HELP FILE]")) help = screen;
  std::vector<std::string> lines = Lines(help);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[ Shopwick - Version 1.0 - Shopwick shopping door [HELP FILE] ]");
  EXPECT_EQ(lines[1], "Type a store's name to shop there.");
}

TEST_F(MainMenuTest, AStoreNameReachesTheStoreInAnyCase) {
  MakeStore("BOOKS", NumberedProducts(2));
  // Only letters, digits and "_" can be typed, at most eight of them.
  Type(
      "books\rQ\r"
      "b:o.o\\KS\rQ\r"
      "BOOKSANDMORE\rquit\r");
  RunUntilQuit();
  int visits = 0;
  // Searching back from position 0 makes this a test for a prefix, so a screen counts when the
  // product list heading opens it.
  for (const std::string& screen : Screens())
    if (screen.rfind("##  ORDER#", 0) == 0) ++visits;
  // The first two names both come out as BOOKS. The third is cut to BOOKSAND, which has no files,
  // so the menu comes back and reads the QUIT.
  EXPECT_EQ(visits, 2);
  EXPECT_TRUE(Contains(Sent(), "Command or Store Name: bo.o\\KS") == false);
  EXPECT_TRUE(Contains(Sent(), "Command or Store Name: booKS"));
  EXPECT_TRUE(Contains(Sent(), "Command or Store Name: BOOKSAND\r\n"));
  // The failed BOOKSAND lookup leaves the name of the store last entered.
  EXPECT_EQ(shopSettings.storeName, "BOOKS");
}

// The caller sees the menu again; the sysop's log says which file is not
// there.
TEST_F(MainMenuTest, AStoreWithOneFileMissingJustShowsTheMenuAgain) {
  // An empty file is enough here, because the missing index stops the visit before any content
  // matters.
  WriteFile("BOOKS.DAT", "");
  Type("books\rquit\r");
  RunUntilQuit();
  std::vector<std::string> screens = Screens();
  ASSERT_EQ(screens.size(), 3u);  // nothing yet, the menu, the menu again and the farewell
  EXPECT_FALSE(Contains(Sent(), "Sorry, Can't seem to enter"));
  // Looking for the index must not create it, as opening it for writing would.
  EXPECT_FALSE(std::filesystem::exists("BOOKS.IDX"));
  EXPECT_EQ(testsupport::SysopLogEvents(),
            (std::vector<std::string>{"Store BOOKS asked for: BOOKS.IDX is not there",
                                      "Session end: the caller quit, exit code 0"}));
}

TEST_F(MainMenuTest, AStoreWithNeitherFileIsInTheSysopsLog) {
  // GIFTS lacks both files, which are named in one entry; TEAS lacks just the data file, the
  // reverse of the test above.
  WriteFile("TEAS.IDX", "");
  Type("gifts\rteas\rquit\r");
  RunUntilQuit();
  EXPECT_EQ(
      testsupport::SysopLogEvents(),
      (std::vector<std::string>{"Store GIFTS asked for: GIFTS.DAT and GIFTS.IDX are not there",
                                "Store TEAS asked for: TEAS.DAT is not there",
                                "Session end: the caller quit, exit code 0"}));
}

TEST_F(MainMenuTest, ARefusedStoreReturnsToTheMenu) {
  // Both files exist, so the store passes the check for missing files and is refused for its
  // content, this time with a message to the caller.
  WriteFile("BOOKS.DAT", "");
  WriteFile("BOOKS.IDX", "");
  Type("books\rquit\r");
  RunUntilQuit();
  EXPECT_TRUE(Contains(Sent(), "Sorry, Can't seem to enter that store."));
  EXPECT_EQ(testsupport::SysopLogEvents()[0],
            "Store BOOKS refused, damaged or empty: BOOKS.IDX holds no product");
}

}  // namespace
