/*
 * Draws the desktop on a headless 80 by 25 screen and reads characters and colour attributes back
 * out of video memory. Screen tests pick a colour scheme or keep the default, open the desktop,
 * change the status line, title or scheme, and close the desktop again. The two StatusExtras tests
 * need no screen: they call ComposeStatusExtras with a width and compare the strings and the gap
 * it returns. Expected attributes are literal bytes, background in the high digit and foreground
 * in the low one, so they hold only for the scheme set beforehand.
 */
#include "zweig/config/desktop.h"

#include <gtest/gtest.h>

#include "tests/zweig/config/config_fixture.h"
#include "zweig/config/menus.h"

namespace {

using Desktop = HeadlessConfigTest;

// Row 1 is the title, rows 2 to 24 the shaded background and row 25 the status line. Closing must
// bring back the screen byte for byte, attributes included.
TEST_F(Desktop, ThreeWindowsAndTheirRestore) {
  ApplyColorScheme(1);
  const std::string before = ScreenBytes();
  DrawDesktop();
  EXPECT_EQ(ScreenText(1, 1, 10), " ZWEIGWERK");
  const std::string credit = kDesktopCredit;
  // The credit is right-aligned to end in column 79, which leaves column 80 blank.
  EXPECT_EQ(ScreenText(1, 80 - static_cast<int>(credit.size()), static_cast<int>(credit.size())),
            credit);
  EXPECT_EQ(PeekChar(80, 1), ' ');
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(PeekAttr(col, 1), 0x30);
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(ScreenText(row), std::string(80, '\xB0')) << row;
    EXPECT_EQ(PeekAttr(1, row), 0x3F);
    EXPECT_EQ(PeekAttr(80, row), 0x3F);
  }
  EXPECT_EQ(ScreenText(25), std::string(80, ' '));
  EXPECT_EQ(PeekAttr(40, 25), 0x30);
  EXPECT_EQ(ActiveWindow, StatusWindow());

  CloseDesktop();
  EXPECT_EQ(ScreenBytes(), before);
  EXPECT_EQ(ActiveWindow, nullptr);
  EXPECT_FALSE(DesktopOpen());
}

TEST_F(Desktop, OwnTitleText) {
  SetDesktopTitle(" ZWEIGWERK-SHOW");
  DrawDesktop();
  // The title has 15 characters; the 16th cell read shows that nothing follows it directly.
  EXPECT_EQ(ScreenText(1, 1, 16), " ZWEIGWERK-SHOW ");
  CloseDesktop();
}

TEST_F(Desktop, StatusLineFieldsAndColours) {
  ApplyColorScheme(1);  // statusLine 30h, statusValue 4Fh
  SetHeapCapacity(500000);
  Options.depth = 7;
  DrawDesktop();
  WindowHandle form = OpenWindow(0, 0, 20, 5, Colors.form, " X ");

  ShowStatus(form.get(), "");
  // The number's width shifts all that stands after it, so later columns are computed from its
  // length. Label " Frei " fills columns 1 to 6, and the value starts in 7 with its own leading
  // blank.
  const std::string free = " " + std::to_string(FreeMemory()) + " ";
  const std::string expected = " Frei " + free + " Tiefe  7 ";
  EXPECT_EQ(ScreenText(25), expected + std::string(80 - expected.size(), ' '));
  EXPECT_EQ(PeekAttr(1, 25), 0x30);                // " Frei "
  EXPECT_EQ(PeekAttr(7, 25), 0x4F);                // value
  EXPECT_EQ(PeekAttr(7 + free.size(), 25), 0x30);  // " Tiefe "
  EXPECT_EQ(PeekAttr(expected.size(), 25), 0x4F);  // trailing blank of the depth
  // The window passed in is active after the status line is written; with nullptr, as below, it is
  // the status window.
  EXPECT_EQ(ActiveWindow, form.get());

  ShowStatus(nullptr, "Projekt wird geladen...");
  EXPECT_EQ(ScreenText(25, expected.size() + 1, 31), " Info  Projekt wird geladen... ");
  EXPECT_EQ(PeekAttr(expected.size() + 1, 25), 0x30);
  EXPECT_EQ(PeekAttr(expected.size() + 7, 25), 0x4F);
  EXPECT_EQ(ActiveWindow, StatusWindow());

  // A text too long for the row is cut before the last column: the one-row
  // window must not scroll its line away.
  ShowStatus(nullptr, std::string(70, 'x'));
  EXPECT_EQ(ScreenText(25, 1, 6), " Frei ");
  EXPECT_EQ(PeekChar(79, 25), 'x');
  EXPECT_EQ(PeekChar(80, 25), ' ');

  CloseWindow(form);
  CloseDesktop();
}

TEST(StatusExtras, HintGivesWayFirstAndOnlyWholeItemsShow) {
  const std::vector<std::string> hint = {"F1 Hilfe", "E Neu", "D Text"};
  struct Case {
    std::size_t width;
    std::string target;
    std::string hint;  // as laid out
    std::size_t gap;
    std::string shownTarget;
  };
  // Widths count every blank: the full hint takes 24 columns. With the 11 of the target, 40 leaves
  // a gap of 5. At 26, two hint items would need 16 + 11 = 27, so only the first stays, and 26 - 9
  // - 11 leaves 6. Below 11 columns the target itself is cut.
  const Case cases[] = {
      {40, "", " F1 Hilfe  E Neu  D Text", 0, ""},
      {23, "", " F1 Hilfe  E Neu", 0, ""},  // "D Text" would run one column over
      {40, "Ziel 12/500", " F1 Hilfe  E Neu  D Text", 5, "Ziel 12/500"},
      {26, "Ziel 12/500", " F1 Hilfe", 6, "Ziel 12/500"},  // the target keeps its room
      {13, "Ziel 12/500", "", 2, "Ziel 12/500"},
      {8, "Ziel 12/500", "", 0, "Ziel 12/"},
      {0, "Ziel 12/500", "", 0, ""},
  };
  for (const Case& c : cases) {
    const StatusExtrasLayout layout = ComposeStatusExtras(c.width, {hint, c.target, {}});
    EXPECT_EQ(layout.hint, c.hint) << c.width << " " << c.target;
    EXPECT_EQ(layout.gap, c.gap) << c.width << " " << c.target;
    EXPECT_EQ(layout.target, c.shownTarget) << c.width << " " << c.target;
    EXPECT_LE(layout.hint.size() + layout.gap + layout.target.size(), c.width);
  }
}

TEST(StatusExtras, ATargetTooLongTakesTheFirstShorterFormThatFits) {
  const StatusExtras extras{{"F1 Hilfe"}, "heute 812 von 1.500 W\x94rtern", {"heute 812/1.500", "812/1.500"}};
  // The full form is 27 characters long, the shorter ones 15 and 9. Width 26 therefore drops to
  // the second and 10 to the third; at 5 none fits, and the last form is cut.
  const std::pair<std::size_t, std::string> cases[] = {
      {40, "heute 812 von 1.500 W\x94rtern"},
      {27, "heute 812 von 1.500 W\x94rtern"},
      {26, "heute 812/1.500"},
      {10, "812/1.500"},
      {5, "812/1"},
  };
  for (const auto& [width, shown] : cases) {
    EXPECT_EQ(ComposeStatusExtras(width, extras).target, shown) << width;
  }
}

TEST_F(Desktop, ExtrasFollowTheDesignedFieldsAndEndInColumn79) {
  ApplyColorScheme(1);  // statusLine 30h, statusValue 4Fh
  SetHeapCapacity(500000);
  DrawDesktop();
  const std::string designed = " Frei  " + std::to_string(FreeMemory()) + "  Tiefe  20 ";
  ShowStatus(nullptr, "", StatusExtras{{"F1 Hilfe", "D Text"}, "Ziel 80%", {}});
  EXPECT_EQ(ScreenText(25, 1, designed.size() + 18), designed + " F1 Hilfe  D Text ");
  EXPECT_EQ(PeekAttr(designed.size() + 2, 25), 0x30) << "the hint in the labels' colour";
  // Eight characters from column 72 end in 79; the ninth cell read is the blank column 80.
  EXPECT_EQ(ScreenText(25, 72, 9), "Ziel 80% ");
  EXPECT_EQ(PeekAttr(72, 25), 0x4F) << "the target in the values' colour";
  // Without extras the line is as designed.
  ShowStatus(nullptr, "");
  EXPECT_EQ(ScreenText(25), designed + std::string(80 - designed.size(), ' '));
  CloseDesktop();
}

TEST_F(Desktop, SchemeChangeRepaintsDesktopAndMenus) {
  ZweigMenus menus = BuildMenus();
  ApplyMenuColors(menus);
  DrawDesktop();
  EXPECT_EQ(PeekAttr(1, 1), 0x70);
  EXPECT_EQ(PeekAttr(1, 2), 0x70);

  // One call sets the option, repaints the open desktop and recolours the menus; the shade
  // character of the background stays and only its attribute changes.
  ChangeColorScheme(menus, 1);
  EXPECT_EQ(Options.colorScheme, 1);
  EXPECT_EQ(PeekAttr(1, 1), 0x30);
  EXPECT_EQ(PeekAttr(5, 12), 0x3F);
  EXPECT_EQ(PeekChar(5, 12), 0xB0);
  EXPECT_EQ(PeekAttr(80, 25), 0x30);
  EXPECT_EQ(ActiveWindow, StatusWindow());
  EXPECT_EQ(menus.Haupt()->windowAttr, 0x30);
  EXPECT_EQ(menus.main.Of(kFarbMenu)->hotAttr, 0x34);
  EXPECT_EQ(menus.Funktionen()->hotSelectedAttr, 0x4E);

  ChangeColorScheme(menus, 0);
  EXPECT_EQ(Options.colorScheme, 0);
  EXPECT_EQ(PeekAttr(5, 12), 0x70);
  EXPECT_EQ(menus.main.Of(kSonstigesMenu)->selectedAttr, 0x70);
  CloseDesktop();
}

}  // namespace
