/*
 * Drives the main menu and the functions menu by queued keys and checks the command code that
 * comes back, the windows drawn on the way and the memory used. The fixture builds the menus,
 * colours them and draws the desktop; running a menu then yields the hot letters of the chosen
 * path, or an empty code after Esc. A separate table checks which command each code stands for.
 * Whether the external sub-menu exists depends on user.mnu at the time the menus are built.
 */
#include "zweig/config/menus.h"

#include <gtest/gtest.h>

#include "tests/zweig/config/config_fixture.h"

namespace {

class MainMenus : public HeadlessConfigTest {
 protected:
  // An empty argument leaves the folder as it is: a user.mnu written earlier by the test is still
  // read, and without one there is no external menu.
  void Build(const std::string& userMnu = "") {
    if (!userMnu.empty()) WriteWholeFile("user.mnu", userMnu);
    menus_ = BuildMenus();
    ApplyMenuColors(menus_);
    DrawDesktop();
  }
  void TearDown() override {
    CloseDesktop();
    menus_ = ZweigMenus{};
    HeadlessConfigTest::TearDown();
  }
  // Besides returning the code, it checks that all keys were used; a menu that closed too early
  // would leave some behind and disturb the next run.
  std::string Run(Menu* menu, const std::string& keys) {
    HeadlessPushKeys(keys);
    MenuCommand code;
    RunMenu(menu, code);
    EXPECT_EQ(HeadlessPendingKeys(), 0u) << keys;
    return code;
  }
  ZweigMenus menus_;
};

TEST_F(MainMenus, EveryLeafGivesItsCommandAndClosesItsWindows) {
  // The two entries are needed for the codes EL and EK, whose second letters are the hot letters
  // of Liste and Kopie.
  Build("Liste ZWSHOW 1\r\nKopie ZWCOPY 1\r\n");
  // Taken before any menu opens; comparing with it after each run shows that all windows,
  // sub-menus included, put back what they covered.
  const std::string desktop = ScreenBytes();
  const struct {
    std::string keys, code;
  } cases[] = {
      {"DL", "DL"},   {"DS", "DS"},   {"DA", "DA"}, {"DP", "DP"},      {"AP", "AP"}, {"AF", "AF"},
      {"AD", "AD"},   {"AB", "AB"},   {"AS", "AS"}, {"SG", "SG"},      {"SE", "SE"}, {"SFN", "SFN"},
      {"SFB", "SFB"}, {"SFD", "SFD"}, {"SS", "SS"}, {"SA", "SA"},      {"EL", "EL"}, {"EK", "EK"},
      {"B", "B"},     {"sfn", "SFN"}, {"\x1B", ""}, {"S\x1B\x1B", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(menus_.Haupt(), c.keys), c.code) << c.keys;
    EXPECT_EQ(ScreenBytes(), desktop) << c.keys;
  }
  for (const std::string letter : {"D", "F", "P", "E", "L", "V", "S", "B"}) {
    EXPECT_EQ(Run(menus_.Funktionen(), letter), letter);
  }
}

// The codes the menus give name their commands through the same definition
// that builds the menus; a code that ends on a sub-menu or runs past an item
// names none.
TEST(MenuCommands, EveryCodeNamesTheCommandOfItsItem) {
  // EK is found although this test loads no user.mnu. Function letters further down match in upper
  // case only, the form in which the menu returns them.
  const struct {
    const char* code;
    Command command;
  } cases[] = {
      {"DL", Command::kLoadProject},
      {"DS", Command::kSaveProject},
      {"DA", Command::kNewProject},
      {"DP", Command::kChoosePath},
      {"AP", Command::kEditProject},
      {"AF", Command::kGlobalFormat},
      {"AD", Command::kPrintFile},
      {"AB", Command::kTreeListing},
      {"AS", Command::kGlobalSearch},
      {"SG", Command::kGlobalParameters},
      {"SE", Command::kSystemSettings},
      {"SFN", Command::kColorNormal},
      {"SFB", Command::kColorBlueMoon},
      {"SFD", Command::kColorDesert},
      {"SS", Command::kBlackWhite},
      {"SA", Command::kAbout},
      {"EK", Command::kExternal},
      {"B", Command::kQuit},
      {"", Command::kNone},
      {"S", Command::kNone},
      {"SF", Command::kNone},
      {"SFNN", Command::kNone},
      {"BB", Command::kNone},
      {"X", Command::kNone},
      {"E", Command::kNone},
      {"EKK", Command::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(MainMenuCommand(c.code), c.command) << c.code;
  const std::pair<char, Command> functions[] = {
      {'D', Command::kEditText},    {'F', Command::kFormatText},    {'P', Command::kEditParameters},
      {'E', Command::kInsertTopic}, {'L', Command::kDeleteTopic},   {'V', Command::kMoveTopic},
      {'S', Command::kSaveSubtree}, {'B', Command::kInsertSubtree}, {'d', Command::kNone},
      {'X', Command::kNone},
  };
  for (const auto& [letter, command] : functions) {
    EXPECT_EQ(FunctionCommand(letter), command) << letter;
  }
}

TEST_F(MainMenus, CursorKeysAndEnterReachTheSameCommands) {
  Build();
  // Haupt: Datei, Arbeits, Sonstiges, Beenden (no user.mnu).
  const std::string down = std::string("\0P", 2);
  // Two down and Enter open Sonstiges, two more reach its third item, the colour menu, and one
  // more selects Blue-Moon: S, F, B.
  EXPECT_EQ(Run(menus_.Haupt(), down + down + "\r" + down + down + "\r" + down + "\r"), "SFB");
  const std::string up = std::string("\0H", 2);
  // From Sonstiges one step up is Arbeits; the first Enter opens it and the second takes its first
  // item, giving AP.
  EXPECT_EQ(Run(menus_.Haupt(), up + "\r\r"), "AP");  // Haupt reopens on Sonstiges
}

TEST_F(MainMenus, WindowsTitlesAndHotLettersOnScreen) {
  Options.colorScheme = 1;
  ApplyColorScheme(1);
  Build();
  std::string shot;
  // Called when the keys "SF" are used up, with all three windows open. The first call keeps the
  // screen; the Esc it returns each time closes the windows one by one, so the code ends up empty.
  SetHeadlessStarvedHandler([&shot]() -> uint8_t {
    if (shot.empty()) shot = ScreenBytes();
    return 27;
  });
  EXPECT_EQ(Run(menus_.Haupt(), "SF"), "");
  ASSERT_FALSE(shot.empty());
  auto ch = [&shot](int col, int row) {
    // A row is 80 cells of two bytes, the character and then its attribute; col and row count from
    // 1.
    return static_cast<uint8_t>(shot[(row - 1) * 160 + (col - 1) * 2]);
  };
  auto attr = [&shot](int col, int row) {
    return static_cast<uint8_t>(shot[(row - 1) * 160 + (col - 1) * 2 + 1]);
  };
  // Haupt at (3, 3) and Sonstiges at (8, 7) inactive, Farb at (13, 11) active.
  EXPECT_EQ(ch(3, 3), 0xDA);
  // The right edge is the left column plus the width less one: 3 + 18 - 1 = 20. Inactive windows
  // have single-line corners, the active one double-line corners.
  EXPECT_EQ(ch(3 + 17, 3), 0xBF);  // 18 x 6: widest item " Arbeits-Menü "
  EXPECT_EQ(ch(3, 3 + 5), 0xC0);
  EXPECT_EQ(ch(8, 7), 0xDA);
  EXPECT_EQ(ch(8 + 25, 7), 0xBF);  // 26 x 7: " System-Einstellungen "
  EXPECT_EQ(ch(8, 7 + 6), 0xC0);
  EXPECT_EQ(ch(13, 11), 0xC9);
  EXPECT_EQ(ch(13 + 22, 11 + 4), 0xBC);  // 23 x 5: "     Blue-Moon     "
  std::string title;
  // The title is centred: 11 characters in a width of 23 leave 6 on the left, so it starts at
  // column 13 + 6 = 19.
  for (int c = 19; c < 30; ++c) title += static_cast<char>(ch(c, 11));
  EXPECT_EQ(title, " Farb-Men\x81 ");
  // Items start in the second interior column; hot letters in their colours.
  EXPECT_EQ(ch(20, 12), 'N');
  EXPECT_EQ(attr(20, 12), Colors.menuHotSelected);
  EXPECT_EQ(attr(19, 12), Colors.dialogSelected);
  EXPECT_EQ(ch(20, 13), 'B');
  EXPECT_EQ(attr(20, 13), Colors.menuHot);
  EXPECT_EQ(attr(21, 13), Colors.dialog);
  // The item text starts two columns inside the window's x of 8, and position 9 counts from 1, so
  // the E stands in column 18.
  EXPECT_EQ(ch(8 + 2 + 8, 7 + 2), 'E');  // " System-Einstellungen ", hot position 9
  EXPECT_EQ(attr(8 + 2 + 8, 7 + 2), Colors.menuHot);
}

TEST_F(MainMenus, FunktionenIsCentred) {
  Build();
  std::string shot;
  SetHeadlessStarvedHandler([&shot]() -> uint8_t {
    if (shot.empty()) shot = ScreenBytes();
    return 27;
  });
  // On an 80 by 25 screen a 26 by 10 window leaves 27 columns and 7 rows before it, so its corners
  // are at (28, 8) and (53, 17).
  EXPECT_EQ(Run(menus_.Funktionen(), ""), "");
  // 26 x 10 (widest item " Parameter einstellen ").
  EXPECT_EQ(static_cast<uint8_t>(shot[(8 - 1) * 160 + (28 - 1) * 2]), 0xC9);
  EXPECT_EQ(static_cast<uint8_t>(shot[(17 - 1) * 160 + (53 - 1) * 2]), 0xBC);
}

TEST_F(MainMenus, ExternMenuOnlyWithEntries) {
  Build("");  // no user.mnu at all
  EXPECT_EQ(ListCount(menus_.Haupt()->items.get()), 4u);
  EXPECT_EQ(menus_.external, nullptr);
  // The desktop is closed and the old menus are dropped before the next Build, so each build
  // starts from nothing.
  CloseDesktop();
  menus_ = ZweigMenus{};

  WriteWholeFile("user.mnu", "");  // present but empty
  Build();
  EXPECT_EQ(ListCount(menus_.Haupt()->items.get()), 4u);
  EXPECT_EQ(ExternalMenu.count, 0);
  CloseDesktop();
  menus_ = ZweigMenus{};

  Build("Liste ZWSHOW 1\r\n");
  EXPECT_EQ(ListCount(menus_.Haupt()->items.get()), 5u);
  ASSERT_NE(menus_.external, nullptr);
  EXPECT_EQ(menus_.external->x, 8);
  EXPECT_EQ(menus_.external->y, 8);
  EXPECT_EQ(menus_.external->title.Str(), " Extern-Men\x81 ");
  EXPECT_EQ(menus_.external->hotAttr, Colors.menuHot);
}

TEST_F(MainMenus, DisposingReturnsEveryHeapByte) {
  const std::size_t before = HeapInUse();
  WriteWholeFile("user.mnu", "Liste ZWSHOW 1\r\n");
  {
    // Declared in its own scope because the end of the scope is what frees the menus; the heap
    // count must then equal the one taken before, external items included.
    const ZweigMenus menus = BuildMenus();
    EXPECT_GT(HeapInUse(), before);
  }
  EXPECT_EQ(HeapInUse(), before);
  Build();  // for TearDown
}

}  // namespace
