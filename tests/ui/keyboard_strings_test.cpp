/*
 * Checks how key bytes become key codes, that pastes stay out of key reading, and how the string
 * helpers change case, trim, pad and cut. The keyboard tests push bytes into the simulated queue
 * and read them back; the others work on plain values and need no fixture.
 */
#include "common/ui/keyboard.h"
#include "common/ui/strings.h"
#include "tests/ui/ui_test_support.h"

namespace {

using KeyboardTest = UiTest;

TEST_F(KeyboardTest, ReadKeyCodeFoldsExtendedKeys) {
  // A zero byte announces an extended key, whose second byte becomes the high byte of the code: 0,
  // 0x3B gives 0x3B00. The explicit length 2 is needed because a plain literal would end at the
  // zero byte.
  const struct {
    std::string bytes;
    KeyCode code;
  } cases[] = {
      {"a", 97},
      {"\x01", 1},
      {"\r", KeyEnter},
      {"\x1B", KeyEsc},
      {"\x84", 0x84},
      {std::string("\0\x3B", 2), 0x3B00},
      {std::string("\0\x50", 2), KeyDown},
      {std::string("\0\x84", 2), KeyCtrlPgUp},
  };
  for (const auto& c : cases) {
    HeadlessPushKeys(c.bytes);
    EXPECT_EQ(ReadKeyCode(), c.code) << c.code;
    EXPECT_EQ(HeadlessPendingKeys(), 0u);
  }
}

// A paste is no key: a menu or a question reading keys never sees it, and a
// key typed after it is the next key.
TEST_F(KeyboardTest, APasteIsNoKey) {
  HeadlessPushPaste("jJ\rL\x1b");
  EXPECT_FALSE(KeyPressed());
  HeadlessPushKeys("n");
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKeyCode(), 'n');
  EXPECT_EQ(HeadlessPendingKeys(), 0u);
}

TEST(KeyCodes, MatchThePcTable) {
  EXPECT_EQ(KeyF1, 0x3B00);
  EXPECT_EQ(KeyF10, 0x4400);
  EXPECT_EQ(KeyHome, 0x4700);
  EXPECT_EQ(KeyPgUp, 0x4900);
  EXPECT_EQ(KeyLeft, 0x4B00);
  EXPECT_EQ(KeyRight, 0x4D00);
  EXPECT_EQ(KeyEnd, 0x4F00);
  EXPECT_EQ(KeyPgDn, 0x5100);
  EXPECT_EQ(KeyDel, 0x5300);
  EXPECT_EQ(KeyCtrl('a'), 1);
  EXPECT_EQ(KeyCtrl('K'), 11);
}

TEST(Strings, UpperCaseChangesOnlyAsciiLetters) {
  std::string name = "m\x81ller.txt";
  UpperCase(name);
  EXPECT_EQ(name, "M\x81LLER.TXT");
  // In ASCII { follows z and @ precedes A, so both catch a letter range that is one too wide.
  std::string umlauts = "\x84\x94\x81\xE1 az{@";
  UpperCase(umlauts);
  EXPECT_EQ(umlauts, "\x84\x94\x81\xE1 AZ{@");
}

TEST(Strings, TrimPadAndCut) {
  EXPECT_EQ(TrimRight("abc  "), "abc");
  EXPECT_EQ(TrimRight("  a b"), "  a b");
  EXPECT_EQ(TrimRight("   "), "");
  EXPECT_EQ(PadRight("ab", 4), "ab  ");
  EXPECT_EQ(PadRight("abcdef", 4), "abcd");
  EXPECT_EQ(CutTo("abcdef", 3), "abc");
  ShortString<8> s("PROJEKT123");
  EXPECT_EQ(s.Str(), "PROJEKT1");
  EXPECT_EQ(s.size(), 8u);
  s = "a";
  EXPECT_EQ(s.Str(), "a");
}

}  // namespace
