/*
 * Drives the settings forms with queued keys and checks what ends up in Options. Keys are pushed
 * before a form opens, since the call returns only when the form is closed. A form corrects values
 * out of range as they are entered, and the starved handler supplies Esc where a test wants a
 * picture of the open form. The desktop is drawn first because field help appears in its status
 * row.
 */
#include "zweig/config/settings.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/zweig/config/config_fixture.h"

namespace {

class SettingsForms : public HeadlessConfigTest {
 protected:
  void SetUp() override {
    HeadlessConfigTest::SetUp();
    DrawDesktop();
  }
  void TearDown() override {
    CloseDesktop();
    HeadlessConfigTest::TearDown();
  }
  // Moves down to field n (1-based) and types text there.
  static void TypeInField(int n, const std::string& text, const std::string& end = "\r") {
    // Field 1 is where the form starts, so it needs no step. The default ending, Enter, also
    // finishes the form.
    for (int i = 1; i < n; ++i) HeadlessPushKey(KeyDown);
    HeadlessPushKeys(text + end);
  }
};

TEST_F(SettingsForms, GlobalParameterRules) {
  // Out of range gives the default: 10 lines become 55, a width of 256 becomes 63. The indent may
  // be at most half the width, so 40 is refused at 63 and kept at 80. An unknown alignment is the
  // exception: X becomes L, not the default B.
  const struct {
    int field;
    std::string typed;
    uint16_t textWidth;  // set before the form runs
    std::function<bool()> check;
    const char* what;
  } cases[] = {
      {1, "10", 63, [] { return Options.linesPerPage == 55; }, "lines 10 -> 55"},
      {1, "20", 63, [] { return Options.linesPerPage == 20; }, "lines 20 kept"},
      {1, "100", 63, [] { return Options.linesPerPage == 55; }, "100 cannot be typed"},
      {2, "0", 63, [] { return Options.leftMargin == 0; }, "left margin 0"},
      {3, "21", 63, [] { return Options.topMargin == 0; }, "top 21 -> 0"},
      {3, "20", 63, [] { return Options.topMargin == 20; }, "top 20 kept"},
      {4, "*", 63, [] { return Options.underlineHeadings == 1; }, "underline on"},
      {5, "19", 63, [] { return Options.textWidth == 63; }, "width 19 -> 63"},
      {5, "255", 63, [] { return Options.textWidth == 255; }, "width 255 kept"},
      {5, "256", 63, [] { return Options.textWidth == 63; }, "width 256 -> 63"},
      {6, "40", 63, [] { return Options.paragraphIndent == 0; }, "indent 40 of 63 -> 0"},
      {6, "40", 80, [] { return Options.paragraphIndent == 40; }, "indent 40 of 80 kept"},
      {7, "c", 63, [] { return Options.alignment == "C"; }, "c -> C"},
      {7, "X", 63, [] { return Options.alignment == "L"; }, "X -> L"},
      {8, "27 6x4", 63, [] { return Options.printerInit == "27 64"; }, "codes: digits only"},
      {9, "12", 63, [] { return Options.printerReset == "12"; }, "reset codes"},
  };
  for (const auto& c : cases) {
    SetDefaultOptions();
    // Must follow the defaults, which would set the width back to 63.
    Options.textWidth = c.textWidth;
    TypeInField(c.field, c.typed);
    EditGlobalParameters();
    EXPECT_TRUE(c.check()) << c.what;
    // A key left over would be typed into the form of the next case.
    EXPECT_EQ(HeadlessPendingKeys(), 0u) << c.what;
  }
}

TEST_F(SettingsForms, GlobalParametersLayoutAndHelp) {
  ApplyColorScheme(1);
  std::string shot;
  SetHeadlessStarvedHandler([&shot]() -> uint8_t {
    if (shot.empty()) shot = ScreenBytes();
    return 27;
  });
  EditGlobalParameters();
  ASSERT_FALSE(shot.empty());
  // Collects n characters from one row, stepping over the attribute byte behind each of them.
  auto text = [&shot](int col, int row, int n) {
    std::string s;
    for (int c = col; c < col + n; ++c) s += shot[(row - 1) * 160 + (c - 1) * 2];
    return s;
  };
  // 59 x 15 centred: corner (11, 6), interior from (12, 7).
  EXPECT_EQ(text(11, 6, 1), "\xC9");
  EXPECT_EQ(text(12 + 1, 7 + 1, 16), "Zeilen pro Seite");
  EXPECT_EQ(text(12 + 30, 7 + 9, 16), "Abschlu\xE1-Sequenz");
  EXPECT_EQ(text(12 + 16, 7 + 12, 26), "<Return> <Down> <Up> <ESC>");
  EXPECT_EQ(text(12 + 25, 7 + 1, 2), "55");
  EXPECT_EQ(text(12 + 53, 7 + 5, 1), "B");
  // The form opens on its first field, so the status row shows the help for that one.
  EXPECT_NE(text(1, 25, 80).find(" Info  Maximale Anzahl von Zeilen pro Seite "),
            std::string::npos);
}

TEST_F(SettingsForms, EscTwiceInThirdFieldKeepsEarlierFields) {
  const std::string down("\0P", 2);
  // Leaving a field with Down stores it, so 30 and 5 are kept. The 7 is still being typed when Esc
  // comes and is dropped.
  HeadlessPushKeys("30" + down + "5" + down + "7\x1B\x1B");
  EditGlobalParameters();
  EXPECT_EQ(Options.linesPerPage, 30);
  EXPECT_EQ(Options.leftMargin, 5);
  EXPECT_EQ(Options.topMargin, 0);
}

TEST_F(SettingsForms, SystemSettingRules) {
  // Depth 0 and 21 both come back as 20. A new separator must also reach SeparatorFill, which
  // shows that the form rebuilds the fill strings.
  const struct {
    int field;
    std::string typed;
    std::function<bool()> check;
    const char* what;
  } cases[] = {
      {1, "0", [] { return Options.depth == 20; }, "depth 0 -> 20"},
      {1, "21", [] { return Options.depth == 20; }, "depth 21 -> 20"},
      {1, "5", [] { return Options.depth == 5; }, "depth 5 kept"},
      {2, "/usr/bin/Bash", [] { return Options.commandInterpreter == "/usr/bin/Bash"; },
       "interpreter keeps its case"},
      {3, "-c", [] { return Options.interpreterParams == "-c"; }, "params keep their case"},
      {4, "=", [] { return Options.separator == "=" && SeparatorFill == std::string(255, '='); },
       "separator rebuilds the fill"},
      {4, " ", [] { return Options.separator == " " && SeparatorFill == std::string(255, ' '); },
       "a blank separator"},
      {4, "\xCD", [] { return Options.separator == "\xCD"; }, "separator from the upper half"},
  };
  for (const auto& c : cases) {
    SetDefaultOptions();
    TypeInField(c.field, c.typed);
    EditSystemSettings();
    EXPECT_TRUE(c.check()) << c.what;
    EXPECT_EQ(HeadlessPendingKeys(), 0u) << c.what;
  }
}

TEST_F(SettingsForms, SearchOptionsReturnTheEndingKey) {
  HeadlessPushKeys("wort");
  // Down moves on to the first switch; the blank then turns it from 1 to 0, and Enter ends the
  // form.
  HeadlessPushKey(KeyDown);
  HeadlessPushKeys(" \r");
  KeyCode key = 0;
  EditSearchOptions(key);
  EXPECT_EQ(key, KeyEnter);
  EXPECT_EQ(Options.searchTerm, "wort");
  EXPECT_EQ(Options.ignoreCase, 0);
  EXPECT_EQ(Options.wholeWords, 1);

  HeadlessPushKeys("neu\x1B\x1B");
  EditSearchOptions(key);
  // The key tells the caller whether to search. After Esc the typed "neu" is discarded and the
  // earlier term stays.
  EXPECT_EQ(key, KeyEsc);
  EXPECT_EQ(Options.searchTerm, "wort");
}

TEST_F(SettingsForms, SearchTermShownWithItsFirstTwentyCharacters) {
  // Longer than the field is wide, so the view must stop after 20 characters with a blank behind
  // them.
  Options.searchTerm = std::string(30, 'q');
  std::string row;
  SetHeadlessStarvedHandler([&row]() -> uint8_t {
    if (row.empty()) row = ScreenText(12);  // 40 x 9 centred at (21, 9)
    return 27;
  });
  KeyCode key = 0;
  EditSearchOptions(key);
  // Interior starts at column 22; the field at its column 2.
  EXPECT_EQ(row.substr(22, 21), std::string(20, 'q') + " ");
}

TEST_F(SettingsForms, ChoosePathEndsWithASeparator) {
  // Backslashes become slashes and a missing final slash is added. Empty input keeps the earlier
  // path without a second slash, and an empty path stays empty rather than turning into the root
  // directory.
  const struct {
    std::string before, typed, after;
  } cases[] = {
      {"", "/home/Texte", "/home/Texte/"},
      {"", "\\daten\\briefe", "/daten/briefe/"},
      {"/a/", "", "/a/"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    Options.globalPath = c.before;
    HeadlessPushKeys(c.typed + "\r");
    ChoosePath();
    EXPECT_EQ(Options.globalPath, c.after) << c.typed;
  }
}

}  // namespace
