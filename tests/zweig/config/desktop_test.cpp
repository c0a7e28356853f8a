#include "zweig/config/desktop.h"

#include <gtest/gtest.h>

#include "tests/zweig/config/config_fixture.h"
#include "zweig/config/menus.h"

namespace {

using Desktop = HeadlessConfigTest;

TEST_F(Desktop, ThreeWindowsAndTheirRestore) {
  ApplyColorScheme(1);
  const std::string before = ScreenBytes();
  DrawDesktop();
  EXPECT_EQ(ScreenText(1, 1, 10), " ZWEIGWERK");
  const std::string credit = kDesktopCredit;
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
  const std::string free = " " + std::to_string(FreeMemory()) + " ";
  const std::string expected = " Frei " + free + " Tiefe  7 ";
  EXPECT_EQ(ScreenText(25), expected + std::string(80 - expected.size(), ' '));
  EXPECT_EQ(PeekAttr(1, 25), 0x30);                // " Frei "
  EXPECT_EQ(PeekAttr(7, 25), 0x4F);                // value
  EXPECT_EQ(PeekAttr(7 + free.size(), 25), 0x30);  // " Tiefe "
  EXPECT_EQ(PeekAttr(expected.size(), 25), 0x4F);  // trailing blank of the depth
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

TEST_F(Desktop, SchemeChangeRepaintsDesktopAndMenus) {
  ZweigMenus menus = BuildMenus();
  ApplyMenuColors(menus);
  DrawDesktop();
  EXPECT_EQ(PeekAttr(1, 1), 0x70);
  EXPECT_EQ(PeekAttr(1, 2), 0x70);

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
