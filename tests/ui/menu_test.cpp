#include "common/ui/menu.h"

#include "tests/ui/ui_test_support.h"

namespace {

constexpr uint8_t kWin = 0x1F, kItem = 0x1F, kSel = 0x70, kHot = 0x1E, kHotSel = 0x74;

// Turns a key code back into the bytes a keyboard sends: a code with a low byte is one character,
// any other a zero byte and then the high byte, so 0x4B00 becomes 0, 0x4B.
std::string K(KeyCode k) {
  return k & 0xFF ? std::string(1, static_cast<char>(k))
                  : std::string("\0", 1) + static_cast<char>(k >> 8);
}

// A menu tree of the toolkit's own for these tests: three levels, hot
// letters at different places, a sub-menu below a sub-menu.
constexpr MenuItemDef kFarbItems[] = {
    {"     Normal", 6},
    {"     Blue-Moon     ", 6},
    {"     Desert", 6},
};
constexpr MenuDef kFarb{13, 11, " Farb-Men\x81 ", kFarbItems};
constexpr MenuItemDef kDateiItems[] = {
    {" Projekt laden", 10},
    {" Projekt speichern ", 10},
    {" Projekt anlegen", 10},
    {" Such-Pfad setzen", 7},
};
constexpr MenuDef kDatei{8, 5, " Datei-Men\x81 ", kDateiItems};
constexpr MenuItemDef kSonstItems[] = {
    {" Globale Parameter ", 2},
    {" System-Einstellungen ", 9},
    {" Farb-Men\x81", 2, 0, &kFarb},
    {" Schwarz/Wei\xE1", 2},
    {" \x9A"
     "ber die Autoren",
     11},
};
constexpr MenuDef kSonst{8, 7, " Sonstiges ", kSonstItems};
constexpr MenuItemDef kHauptItems[] = {
    {" Datei-Men\x81", 2, 0, &kDatei},
    {" Sonstiges", 2, 0, &kSonst},
    {" Beenden", 2},
};
constexpr MenuDef kHaupt{3, 3, " Haupt-Men\x81 ", kHauptItems};

class MenuTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    tree_ = BuildMenuTree(kHaupt);
    haupt_ = tree_.top.get();
    sonst_ = tree_.Of(kSonst);
    ASSERT_NE(haupt_, nullptr);
    ASSERT_NE(sonst_, nullptr);
    ASSERT_NE(tree_.Of(kDatei), nullptr);
    ASSERT_NE(tree_.Of(kFarb), nullptr);
    for (Menu* m : {tree_.Of(kFarb), tree_.Of(kDatei), sonst_, haupt_})
      SetMenuColors(m, kWin, kItem, kSel, kHot, kHotSel);
  }
  void TearDown() override {
    tree_ = MenuTree{};
    EXPECT_EQ(HeapInUse(), 0u);
    UiTest::TearDown();
  }

  // keys may be empty when WhenIdle steps or earlier pushes supply the input. The last key must be
  // the one that ends the menu, since none may be left over.
  MenuCommand Run(Menu* m, const std::string& keys) {
    HeadlessPushKeys(keys);
    MenuCommand code;
    RunMenu(m, code);
    EXPECT_EQ(HeadlessPendingKeys(), 0u);
    return code;
  }

  MenuTree tree_;
  Menu *sonst_ = nullptr, *haupt_ = nullptr;
};

TEST_F(MenuTest, CommandsByHotLettersCursorKeysAndEsc) {
  const std::string down = K(KeyDown), up = K(KeyUp);
  const struct {
    std::string keys;
    MenuCommand code;
  } cases[] = {
      {"D\r", "DL"},
      {"\rL", "DL"},
      {"\rl", "DL"},
      {"sfn", "SFN"},
      {down + "\r" + down + down + "\r\r", "SFN"},
      {"S" + down + down + "\r" + "n", "SFN"},
      {"\x1B", ""},
      {"SF\x1B\x1B\x1B", ""},  // Farb -> Sonstiges -> Haupt -> out
      {"SF\x1BS", "SS"},       // Sonstiges stayed open
      {"SF\x1B\x1B"
       "B",
       "B"},                                      // and Haupt too
      {K(KeyF1) + "xQ" + K(KeyLeft) + "b", "B"},  // ignored keys
      {"S\x9A\x1B\x1B", ""},    // an umlaut is no a-z letter: it matches nothing here
      {"Sa", "SA"},             // hot letter on the 11th character
      {"D" + up + "\r", "DL"},  // Up on the first item changes nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Run(haupt_, c.keys), c.code);
    ListSetArea(haupt_->items.get(), 2, 1, haupt_->width, haupt_->itemCount);
    ListSetArea(sonst_->items.get(), 2, 1, sonst_->width, sonst_->itemCount);
  }
}

TEST_F(MenuTest, DrawsItemsAtExactCellsAndRestoresScreen) {
  // The title has 12 characters, the longest item 11. The window adds a blank and a frame column
  // on each side, 12 + 4 = 16.
  EXPECT_EQ(haupt_->width, 12);  // the title is the longest
  EXPECT_EQ(haupt_->itemCount, 3);
  EXPECT_EQ(sonst_->width, 22);
  // A filled screen shows whether the closed windows put back what they covered.
  FillPattern();
  const std::string before = Screen();
  const std::size_t heap = HeapInUse();

  WhenIdle(
      [] {
        // Window 16 x 5 at 3,3; items in columns 5..16 of rows 4..6.
        EXPECT_EQ(PeekChar(3, 3), 0xC9);
        EXPECT_EQ(PeekChar(18, 7), 0xBC);
        EXPECT_EQ(Text(3, 5, 16), " Haupt-Men\x81 ");
        EXPECT_EQ(Text(4, 4, 17), "  Datei-Men\x81  ");
        EXPECT_EQ(Text(5, 5, 16), " Sonstiges  ");
        EXPECT_EQ(Text(6, 5, 16), " Beenden    ");
        // The bar covers the item columns 5-16 but not the blanks in 4 and 17, and a hot letter at
        // position 2 stands in column 5 + 2 - 1 = 6.
        const struct {
          int col, row;
          uint8_t attr;
        } cells[] = {
            {4, 4, kWin},  {5, 4, kSel},  {6, 4, kHotSel}, {7, 4, kSel},  {16, 4, kSel},
            {17, 4, kWin}, {5, 5, kItem}, {6, 5, kHot},    {7, 5, kItem}, {16, 6, kItem},
            {6, 6, kHot},  {3, 3, kWin},  {10, 3, kWin},
        };
        for (const auto& c : cells)
          EXPECT_EQ(PeekAttr(c.col, c.row), c.attr) << c.col << "," << c.row;
      },
      K(KeyDown) + "S");
  WhenIdle(
      [] {
        // The parent stays visible with a single frame under the sub-menu.
        EXPECT_EQ(PeekChar(3, 3), 0xDA);
        EXPECT_EQ(PeekChar(3, 4), 0xB3);
        EXPECT_EQ(Text(3, 5, 16), " Haupt-Men\x81 ");
        EXPECT_EQ(PeekChar(8, 7), 0xC9);
        EXPECT_EQ(Text(8, 10, 31), " Globale Parameter    ");
        EXPECT_EQ(Text(12, 10, 31),
                  " \x9A"
                  "ber die Autoren     ");
        EXPECT_EQ(PeekAttr(20, 12), kHot);  // the A of Autoren
        EXPECT_EQ(PeekChar(20, 12), 'A');
      },
      "\x1B");
  WhenIdle(
      [] {
        EXPECT_EQ(PeekChar(3, 3), 0xC9);  // double again after the sub-menu closed
        EXPECT_EQ(PeekAttr(6, 4), kHot);  // the highlight stays where it was moved
        EXPECT_EQ(PeekAttr(6, 5), kHotSel);
      },
      "\x1B");
  EXPECT_EQ(Run(haupt_, ""), "");
  EXPECT_EQ(Screen(), before);
  EXPECT_EQ(HeapInUse(), heap);
}

TEST_F(MenuTest, ReopenedMenuHighlightsItemLastMovedTo) {
  // The runs build on each other: each one starts on the item where the one before left the
  // highlight. Here two Down leave it on Beenden, which Enter alone then chooses.
  EXPECT_EQ(Run(haupt_, K(KeyDown) + K(KeyDown) + "\x1B"), "");
  WhenIdle([] { EXPECT_EQ(PeekAttr(5, 6), kSel); }, "\r");
  EXPECT_EQ(Run(haupt_, ""), "B");
  // A hot letter does not move the highlight.
  EXPECT_EQ(Run(haupt_, K(KeyUp) + "B"), "B");
  // Up went to Sonstiges and B left the highlight there, so the first Enter opens it and the
  // second takes its first item, G.
  EXPECT_EQ(Run(haupt_, "\r\r"), "SG");
  // Sub-menus remember theirs as well.
  EXPECT_EQ(Run(haupt_, "S" + K(KeyDown) + "\x1B\x1B"), "");
  EXPECT_EQ(Run(haupt_, "\r\r"), "SE");
}

// Haupt's items lie on rows 4-6, those of Sonstiges (8,7) on rows 8-12 from
// column 9, those of the Farb-Menü (13,11) on rows 12-14 from column 14.
TEST_F(MenuTest, AClickChoosesAnItemOfTheActiveMenuOnly) {
  // Wheel, clicks and keys are taken in the order they were queued, so the later clicks meet the
  // menus that the earlier input opened.
  PushWheel(false, 10, 4);  // one item down: Sonstiges
  HeadlessPushKeys("\r");
  PushClick(10, 4);   // Datei-Menü, in the menu below: nothing
  PushClick(8, 10);   // the frame of Sonstiges: nothing
  PushClick(20, 10);  // Farb-Menü
  PushClick(20, 13);  // Blue-Moon
  EXPECT_EQ(Run(haupt_, ""), "SFB");
}

TEST_F(MenuTest, SeveralItemsWithTheSameHotLetterGiveAllTheirLetters) {
  MenuHandle ext = CreateMenu(8, 8, " Extern-Men\x81 ");
  ASSERT_TRUE(AddMenuItem(ext.get(), " Alpha ", 2));
  ASSERT_TRUE(AddMenuItem(ext.get(),
                          " \x81"
                          "bung ",
                          2));
  ASSERT_TRUE(AddMenuItem(ext.get(), " Archiv ", 2));
  // hot position past the text: no hot letter
  ASSERT_TRUE(AddMenuItem(ext.get(), " Zeta ", 9));
  FinishMenu(ext.get());
  SetMenuColors(ext.get(), kWin, kItem, kSel, kHot, kHotSel);
  const struct {
    std::string keys;
    MenuCommand code;
  } cases[] = {
      {"a", "AA"},
      {"A", "AA"},
      {"\x81", "\x81"},
      {"\x9A\x1B", ""},  // upper-case umlaut does not match the lower-case one
      {std::string("z") + K(KeyF1) + " \x1B", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(Run(ext.get(), c.keys), c.code);
  }
  WhenIdle(
      [] {
        EXPECT_EQ(Text(12, 10, 17), " Zeta   ");
        for (int col = 10; col <= 17; ++col) EXPECT_EQ(PeekAttr(col, 12), kItem);
      },
      "\x1B");
  EXPECT_EQ(Run(ext.get(), ""), "");
  DisposeMenu(ext);
  EXPECT_EQ(ext, nullptr);
}

TEST_F(MenuTest, WidthComesFromLongestItemOrTitleAndTextsAreCut) {
  MenuHandle m = CreateMenu(0, 0, " Ein ziemlich langer Titel ");
  ASSERT_TRUE(AddMenuItem(m.get(), " Kurz", 2));
  FinishMenu(m.get());
  EXPECT_EQ(m->width, 27);
  MenuHandle n = CreateMenu(0, 0, " T ");
  ASSERT_TRUE(AddMenuItem(n.get(), std::string(40, 'x'), 1));
  FinishMenu(n.get());
  EXPECT_EQ(n->width, 30);
}

TEST_F(MenuTest, EmptyMenuReturnsNoCodeWithoutReadingKeys) {
  MenuHandle m = CreateMenu(8, 8, " Leer ");
  FinishMenu(m.get());
  const std::string before = Screen();
  HeadlessPushKeys("x");
  MenuCommand code = "E";
  RunMenu(m.get(), code);
  EXPECT_EQ(code, "");
  EXPECT_EQ(HeadlessPendingKeys(), 1u);
  EXPECT_EQ(Screen(), before);
  ReadKey();
}

TEST_F(MenuTest, MenuWhoseWindowCannotOpenGivesNoChoice) {
  const std::string before = Screen();
  SetHeapCapacity(HeapInUse() + kWindowRecordBytes + 1);  // no room for the save buffer
  HeadlessPushKeys("B");
  MenuCommand code;
  RunMenu(haupt_, code);
  EXPECT_EQ(code, "");
  EXPECT_EQ(HeadlessPendingKeys(), 1u);
  EXPECT_EQ(Screen(), before);
  ReadKey();
}

TEST_F(MenuTest, CreateWithoutEnoughHeapAllocatesNothing) {
  const std::size_t used = HeapInUse();
  const std::size_t listBytes = kListHeaderBytes + kListNodeBytes;
  const std::size_t capacities[] = {
      kMenuRecordBytes - 1,
      kMenuRecordBytes + listBytes + kDefaultHeapReserve - 1,  // the item list does not fit
  };
  for (std::size_t cap : capacities) {
    SCOPED_TRACE(cap);
    SetHeapCapacity(used + cap);
    MenuHandle m = CreateMenu(1, 1, " X ");
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(HeapInUse(), used);
    // A menu that could not be made is harmless to every menu call.
    EXPECT_FALSE(AddMenuItem(m.get(), " A", 2));
    FinishMenu(m.get());
    SetMenuColors(m.get(), 1, 2, 3, 4, 5);
    MenuCommand code;
    RunMenu(m.get(), code);
    EXPECT_EQ(code, "");
    DisposeMenu(m);
  }
  SetHeapCapacity(used + kMenuRecordBytes + listBytes + kDefaultHeapReserve);
  MenuHandle m = CreateMenu(1, 1, " X ");
  ASSERT_NE(m, nullptr);
  DisposeMenu(m);
  EXPECT_EQ(HeapInUse(), used);
}

}  // namespace
