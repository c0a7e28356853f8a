/*
 * Drives the line editor and the editors built on it through queued key bytes and checks what
 * comes back: the value, the key that ended the edit, the cursor, and the cells and attributes
 * left on screen. A table of cases covers plain editing, one run per entry. The remaining tests
 * cover pastes, allowed characters, conversion to numbers and flags, and a boxed prompt. Input has
 * to be queued before the editor is called, because the call returns only after an ending key;
 * checks needed in mid-edit are therefore registered with WhenIdle beforehand.
 */
#include <cctype>
#include <string>
#include <vector>

#include "tests/ui/forms/forms_test_support.h"

namespace {

using namespace keys;

// Screen positions are 1-based. A field 10 columns wide covers columns 5 to 14 here, and column 15
// is the one examined for overrun.
constexpr uint8_t kFieldX = 5, kFieldY = 3, kAttr = 0x70;

struct EditCase {
  const char* what;
  std::string initial;
  // Columns on screen and the most characters the value may hold. With visible 4 and maxLen 10 the
  // field scrolls.
  uint8_t visible, maxLen;
  // An extended key is two bytes, zero and then the scan code. The last key must be one that ends
  // the edit.
  std::string keys;
  std::string value;  // s on return
  // Counts from the left edge of the visible part, not from the start of the value: on the tenth
  // letter of a field 4 wide it is 4.
  int cursor;         // field column of the cursor at the end (1 = first visible)
  KeyCode key;        // key that ended the edit
  std::string shown;  // visible part of the field at the end
};

// Shown in test listings by what it tests instead of its bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.what;
}

class EditLineTest : public FormsTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditLineTest, KeysGiveValueCursorAndKey) {
  const EditCase& c = GetParam();
  std::string s = c.initial;
  KeyCode key = 0;
  HeadlessPushKeys(c.keys);
  EditLine(s, PrintableChars(), kFieldX, kFieldY, c.visible, c.maxLen, kAttr, key);
  // Nothing may be left over, so the edit ended on the last key of the case and not earlier.
  EXPECT_EQ(HeadlessPendingKeys(), 0u);
  EXPECT_EQ(s, c.value);
  EXPECT_EQ(key, c.key);
  // Turns the screen column into a field column: 6 - 5 + 1 = 2.
  EXPECT_EQ(CursorColumn() - kFieldX + 1, c.cursor);
  EXPECT_EQ(CursorRow(), kFieldY);
  EXPECT_EQ(Text(kFieldY, kFieldX, kFieldX + c.visible - 1), c.shown);
  EXPECT_TRUE(AttrIs(kFieldY, kFieldX, kFieldX + c.visible - 1, kAttr));
  EXPECT_EQ(PeekChar(kFieldX + c.visible, kFieldY), ' ') << "wrote past the field";
}

// Inserting shifts the rest right and cuts at maxLen: "abcde" with X at column 2 becomes "aXbcde",
// then "aXbcd". The same rule gives "abd" from typing "abcd" into 3 places, since the cursor stays
// on the full last column and d goes in before c. Trailing blanks leave the value but the cursor
// keeps its place, hence column 4 for "ab".
const EditCase kEditCases[] = {
    {"first key replaces the word", "Abc", 10, 10, "X" + Enter, "X", 2, KeyEnter, "X         "},
    {"Right first inserts after the first letter", "Abc", 10, 10, Right + "X" + Enter, "AXbc", 3,
     KeyEnter, "AXbc      "},
    {"insert into a full field drops the last character", "abcde", 5, 5, Right + "X" + Enter,
     "aXbcd", 3, KeyEnter, "aXbcd"},
    {"Esc restores and goes on, second Esc ends", "Abc", 10, 10, "XY" + Esc + Esc, "Abc", 1, KeyEsc,
     "Abc       "},
    {"after Esc a letter inserts (no longer the first key)", "Abc", 10, 10,
     Right + Esc + "X" + Enter, "XAbc", 2, KeyEnter, "XAbc      "},
    {"a typed letter disarms Esc", "Abc", 10, 10, Esc + "X" + Esc + Enter, "Abc", 1, KeyEnter,
     "Abc       "},
    {"an extended key disarms Esc", "Abc", 10, 10, Esc + PgUp + Esc + Enter, "Abc", 1, KeyEnter,
     "Abc       "},
    {"text deleted between the two Esc stays deleted", "Abc", 10, 10, Esc + Del + Esc, "bc", 1,
     KeyEsc, "bc        "},
    {"End stands on the last letter", "Hallo", 10, 10, End + Enter, "Hallo", 5, KeyEnter,
     "Hallo     "},
    {"End on an empty field stays at column 1", "", 10, 10, End + Down, "", 1, KeyDown,
     "          "},
    {"End on a long value scrolls", "abcdefghij", 4, 10, End + Up, "abcdefghij", 4, KeyUp, "ghij"},
    {"Home after End", "abcdefghij", 4, 10, End + Home + F1, "abcdefghij", 1, KeyF1, "abcd"},
    {"Del removes under the cursor", "abcd", 6, 6, Right + Del + Enter, "acd", 2, KeyEnter,
     "acd   "},
    {"Backspace removes before the cursor", "abcd", 6, 6, Right + Right + Backspace + Enter, "acd",
     2, KeyEnter, "acd   "},
    {"Backspace at column 1 of an unscrolled field does nothing", "abcd", 6, 6, Backspace + Enter,
     "abcd", 1, KeyEnter, "abcd  "},
    {"Right at the last visible column scrolls", "abcdefghij", 4, 10,
     Right + Right + Right + Right + Enter, "abcdefghij", 4, KeyEnter, "bcde"},
    {"Backspace at the first visible column only scrolls back", "abcdefghij", 4, 10,
     Right + Right + Right + Right + Left + Left + Left + Backspace + Enter, "abcdefghij", 1,
     KeyEnter, "abcd"},
    {"Right stops at the end of the field", "ab", 3, 3, Right + Right + Right + Right + Enter, "ab",
     3, KeyEnter, "ab "},
    {"Left stops at the start", "ab", 3, 3, Left + Enter, "ab", 1, KeyEnter, "ab "},
    {"typing past the visible width scrolls", "", 3, 6, "abcdef" + Enter, "abcdef", 3, KeyEnter,
     "def"},
    {"typing into the last column of a full field", "", 3, 3, "abcd" + Enter, "abd", 3, KeyEnter,
     "abd"},
    {"trailing blanks are removed", "ab", 6, 6, End + Right + " " + Enter, "ab", 4, KeyEnter,
     "ab    "},
    {"characters outside the set are ignored, Ctrl-J too", "", 6, 6,
     "a\x01\x09\n" + Ext(scan::F2) + "b" + Enter, "ab", 3, KeyEnter, "ab    "},
};

// "first key replaces the word" -> "FirstKeyReplacesTheWord".
std::string CaseName(const ::testing::TestParamInfo<EditCase>& info) {
  // GoogleTest accepts only letters, digits and underscores in these names and requires them to be
  // unique, so two descriptions differing only in punctuation or capitals at word starts would
  // clash.
  std::string name;
  bool upper = true;
  for (const char* p = info.param.what; *p != '\0'; ++p) {
    const char c = *p;
    // The cast matters because isalnum is undefined for negative char values.
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, EditLineTest, ::testing::ValuesIn(kEditCases), CaseName);

// A paste enters its first line as typed text: nothing of it ends the edit,
// moves or deletes, and the rest after the first line end is dropped.
TEST_F(FormsTest, PasteEntersItsFirstLineOnly) {
  struct Input {
    bool pasted;
    std::string bytes;
  };
  struct Case {
    const char* what;
    std::string initial;
    std::vector<Input> input;
    std::string value;
    KeyCode key;
  };
  // The first pasted character replaces the old word just as a typed one does, so "Alt" is gone in
  // the first case. In the third, the three bytes between x and y leave a single blank.
  const Case cases[] = {
      {"lines", "Alt", {{true, "Teil Zwei\rLjubljana\r"}, {false, Enter}}, "Teil Zwei", KeyEnter},
      {"after a typed key",
       "Alt",
       {{false, "a"}, {true, "bc\rd"}, {false, Enter}},
       "abc",
       KeyEnter},
      {"key bytes in a paste", "Alt", {{true, "x\x1b\x08\ty"}, {false, Enter}}, "x y", KeyEnter},
      {"each paste up to its line end",
       "",
       {{true, "a\rb"}, {true, "c\rd"}, {false, Enter}},
       "ac",
       KeyEnter},
      {"Esc restores a pasted field", "Alt", {{true, "neu"}, {false, Esc + Esc}}, "Alt", KeyEsc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Pastes and keys are queued in the order listed; "abc" depends on the typed a coming first.
    for (const Input& in : c.input) {
      if (in.pasted) {
        HeadlessPushPaste(in.bytes);
      } else {
        HeadlessPushKeys(in.bytes);
      }
    }
    std::string s = c.initial;
    KeyCode key = 0;
    EditLine(s, PrintableChars(), kFieldX, kFieldY, 20, 20, kAttr, key);
    EXPECT_EQ(s, c.value);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(HeadlessPendingKeys(), 0u);
  }
}

TEST_F(FormsTest, EscRestoresTheFieldOnScreenAndReportsTheInternalCode) {
  // The edit goes on after the first Esc with the entry value shown again.
  std::string s = "Alt";
  KeyCode key = 0;
  // Each WhenIdle pairs a check with the keys delivered after it, and they take their turns in the
  // order registered: entry value, typed text, restored text.
  WhenIdle([] { EXPECT_EQ(Text(kFieldY, kFieldX, kFieldX + 5), "Alt   "); }, "Neu");
  WhenIdle([] { EXPECT_EQ(Text(kFieldY, kFieldX, kFieldX + 5), "Neu   "); }, Esc);
  WhenIdle(
      [] {
        EXPECT_EQ(Text(kFieldY, kFieldX, kFieldX + 5), "Alt   ");
        EXPECT_EQ(CursorColumn(), kFieldX);
      },
      Enter);
  EditLine(s, PrintableChars(), kFieldX, kFieldY, 6, 6, kAttr, key);
  EXPECT_EQ(s, "Alt");
  EXPECT_EQ(key, KeyEnter);
  EXPECT_EQ(KeyRestored, 255);
}

// Every field starts empty, so the result is exactly what the set let through. No expected text
// may end in a blank, because EditLine removes trailing blanks. The longest input has 13
// characters and fits the 20 places.
TEST_F(FormsTest, CharacterSetsOfTheTypedEditors) {
  const std::string umlauts = "\x84\x94\x81\x8E\x99\x9A\xE1";
  struct {
    const CharSet& set;
    std::string in, out;
  } cases[] = {
      {PrintableChars(), umlauts + "a~ \x80\x9A\xE1", umlauts + "a~ \x80\x9A\xE1"},
      {PrintableChars(), "\x9B\xA0\xC4\xFE\x1F", ""},
      {DigitChars(), "1a2 3", "123"},
      {FlagChars(), "x*", "*"},
      {FileNameChars(), "k\x84p-1_.TXT*", "kp1.TXT"},
      {PrinterCodeChars(), "27 a64", "27 64"},
      {SeparatorChars(), "\xC4\xFE\x1F\xFF", "\xC4\xFE"},
  };
  for (const auto& c : cases) {
    std::string s;
    KeyCode key = 0;
    HeadlessPushKeys(c.in + Enter);
    EditLine(s, c.set, 1, 1, 20, 20, kAttr, key);
    EXPECT_EQ(s, c.out) << "typed " << c.in;
  }
}

TEST_F(FormsTest, TypedEditorsConvertTheirValues) {
  KeyCode key = 0;

  uint16_t n = 42;
  // Two Del at column 1 remove the 4 and then the 2.
  HeadlessPushKeys(Del + Del + Enter);
  EditNumber(n, 2, 2, 3, kAttr, key);
  EXPECT_EQ(n, 0) << "an emptied number field is 0";

  n = 63;
  WhenIdle([] { EXPECT_EQ(Text(2, 2, 4), "63 "); }, "80" + Down);
  EditNumber(n, 2, 2, 3, kAttr, key);
  EXPECT_EQ(n, 80);
  EXPECT_EQ(key, KeyDown);

  uint8_t f = 1;
  // Text takes the row first, EditFlag the column first: both mean column 2, row 4. A star stands
  // for 1 and a blank for 0.
  WhenIdle([] { EXPECT_EQ(Text(4, 2, 2), "*"); }, " " + Enter);
  EditFlag(f, 2, 4, kAttr, key);
  EXPECT_EQ(f, 0);
  f = 0;
  HeadlessPushKeys("*" + Enter);
  EditFlag(f, 2, 4, kAttr, key);
  EXPECT_EQ(f, 1);

  // EditText takes the printable set.
  std::string s;
  // The literal is split because a hex escape takes in all hex digits that follow, and the e would
  // become part of it.
  HeadlessPushKeys(
      "Gr\x94\xE1"
      "e" +
      Enter);
  EditText(s, 2, 6, 10, 10, kAttr, key);
  EXPECT_EQ(s,
            "Gr\x94\xE1"
            "e");
}

TEST_F(FormsTest, NumberFieldValues) {
  // 65535 is the largest value a uint16_t holds. A leading blank is skipped, but one between
  // digits makes the whole text 0.
  struct {
    const char* text;
    uint16_t value;
  } cases[] = {{"", 0},      {"0", 0},    {"007", 7}, {"65535", 65535},
               {"65536", 0}, {" 12", 12}, {"1 2", 0}};
  for (const auto& c : cases) EXPECT_EQ(NumberFieldValue(c.text), c.value) << c.text;
}

TEST_F(FormsTest, FileNameFieldTakesNoUmlautsOrStars) {
  std::string s = "ALT.TXT";
  KeyCode key = 0;
  // The n replaces the old name, the next two bytes are refused, and the lower case is kept.
  HeadlessPushKeys("n\x84*eu.txt" + Enter);
  EditFileName(s, 2, 2, kAttr, 0x07, 0x70, "", "*.*", key);
  EXPECT_EQ(s, "neu.txt");
  EXPECT_EQ(key, KeyEnter);
}

TEST_F(FormsTest, PromptLineBoxAndField) {
  std::string s = "ALT";
  KeyCode key = 0;
  // Width 8 + 12 + 5 = 25, centred: columns 28-52, rows 12-14.
  WhenIdle(
      [] {
        // 23 line characters plus two corners make the 25 columns.
        EXPECT_EQ(Text(12, 28, 52), "\xC9" + std::string(23, '\xCD') + "\xBB");
        EXPECT_EQ(Text(13, 28, 52), "\xBA Projekt-Name ALT      \xBA");
        // Label area with a blank on each side, 1 + 12 + 1 = 14 columns (29-42). The 8 field
        // columns follow, then one blank before the frame.
        EXPECT_TRUE(AttrIs(13, 29, 42, 0x30));
        EXPECT_TRUE(AttrIs(13, 43, 50, 0x0F));
        EXPECT_TRUE(AttrIs(13, 51, 51, 0x30));
        EXPECT_EQ(CursorColumn(), 43);
        EXPECT_EQ(CursorRow(), 13);
      },
      "NEU" + Enter);
  // Taken before the box opens, to compare with the screen after it closes.
  const std::string before = Screen();
  PromptLine("Projekt-Name", s, 0, 0, 8, 8, 0x30, 0x0F, key);
  EXPECT_EQ(s, "NEU");
  EXPECT_EQ(key, KeyEnter);
  EXPECT_EQ(Screen(), before) << "the box is closed";
}

}  // namespace
