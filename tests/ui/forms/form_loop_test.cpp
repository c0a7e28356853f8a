/*
 * Runs a form of three fields in its own window and checks how keys and clicks move between the
 * fields and what gets stored. The fields are bound to the fixture's name, number and flag, so
 * these members hold the result after RunForm returns, while the showHelp callback logs each entry
 * into a field. Steps registered before RunForm check the screen while the form waits, then feed
 * it more input.
 */
#include <vector>

#include "tests/ui/forms/forms_test_support.h"

namespace {

using namespace keys;

constexpr uint8_t kFormAttr = 0x70, kFieldAttr = 0x0F;

// A form of three fields in a 40 x 9 window, centred: columns 21-60, rows
// 9-17, interior from column 22, row 10.
class FormLoopTest : public FormsTest {
 protected:
  std::string name = "Alt";
  uint16_t number = 30;
  uint8_t flag = 0;
  std::vector<std::string> helps;
  std::vector<std::string> helpWindows;  // title of the window passed with each help

  Form MakeForm() {
    Form form;
    form.width = 40;
    form.height = 9;
    form.attr = kFormAttr;
    form.title = " Test-Formular ";
    form.fieldAttr = kFieldAttr;
    form.labels = {
        {2, 2, "Name"}, {2, 4, "Zahl"}, {20, 4, "Flag"}, {7, 7, "<Return> <Down> <Up> <ESC>"}};
    // Field positions count from 1 inside the window: x 8, y 2 is screen column 22 + 8 - 1 = 29
    // and row 10 + 2 - 1 = 11.
    FormField f1 = TextField(8, 2, 20, 30, name);
    f1.help = "Hilfe eins";
    FormField f2 = NumberField(8, 4, 2, number);
    f2.help = "Hilfe zwei";
    f2.afterEdit = [this] {
      if (number < 20 || number > 99) number = 55;
    };
    FormField f3 = FlagField(26, 4, flag);
    f3.help = "Hilfe drei";
    // The list receives copies, so help and afterEdit must be set before this line.
    form.fields = {f1, f2, f3};
    form.showHelp = [this](Window* w, const std::string& help) {
      helps.push_back(help);
      // The "?" makes the later title check fail when the window passed in is not the active one.
      helpWindows.push_back(w == ActiveWindow ? w->title.Str() : "?");
    };
    return form;
  }
};

TEST_F(FormLoopTest, WritesLabelsAndValuesThenMovesBetweenFields) {
  WhenIdle(
      [] {
        // The 15 characters of the title leave 25 of the 40 columns: 12 before it and 13 behind
        // it.
        EXPECT_EQ(Text(9, 21, 60).substr(12, 15), " Test-Formular ");
        EXPECT_EQ(Text(11, 22, 51), " Name  Alt" + std::string(20, ' '));
        EXPECT_TRUE(AttrIs(11, 22, 28, kFormAttr));
        EXPECT_TRUE(AttrIs(11, 29, 48, kFieldAttr));
        EXPECT_TRUE(AttrIs(11, 49, 59, kFormAttr));
        EXPECT_EQ(Text(13, 22, 48), " Zahl  30          Flag    ");
        EXPECT_TRUE(AttrIs(13, 29, 30, kFieldAttr));
        EXPECT_TRUE(AttrIs(13, 47, 47, kFieldAttr));
        EXPECT_EQ(Text(16, 28, 53), "<Return> <Down> <Up> <ESC>");
        EXPECT_EQ(CursorColumn(), 29);
        EXPECT_EQ(CursorRow(), 11);
      },
      // field 1, Down, field 2 (5 breaks the rule), Down, field 3, Down wraps
      // to field 1, Up wraps to field 3, F1 edits it again, Enter ends.
      "Neu" + Down + "5" + Down + "*" + Down + Up + F1 + Enter);
  const std::string before = Screen();
  KeyCode key = RunForm(MakeForm());
  EXPECT_EQ(key, KeyEnter);
  EXPECT_EQ(name, "Neu");
  EXPECT_EQ(number, 55);
  EXPECT_EQ(flag, 1);
  // F1 leaves field 3 and enters it again, hence the second "Hilfe drei" in a row at the end.
  EXPECT_EQ(helps, (std::vector<std::string>{"Hilfe eins", "Hilfe zwei", "Hilfe drei", "Hilfe eins",
                                             "Hilfe drei", "Hilfe drei"}));
  EXPECT_EQ(helpWindows, std::vector<std::string>(6, " Test-Formular "));
  EXPECT_EQ(Screen(), before) << "the form window is closed";
  EXPECT_EQ(ActiveWindow, nullptr);
}

// Name on row 11 from column 29, Zahl on row 13 from column 29, the flag on
// row 13 in column 47.
TEST_F(FormLoopTest, AClickGoesToTheFieldWithTheCursorWhereClicked) {
  WhenIdleInput(nullptr, [] { PushClick(47, 13); });
  WhenIdleInput(
      [this] {
        EXPECT_EQ(helps.back(), "Hilfe drei");
        EXPECT_EQ(CursorColumn(), 47);
        EXPECT_EQ(CursorRow(), 13);
      },
      [] {
        // The e typed after the last click is the first key in that field, yet it extends "Alt"
        // instead of replacing it, because the click has placed the cursor.
        HeadlessPushKeys("*");
        PushClick(23, 13);  // the label Zahl: nothing
        PushClick(5, 5);    // outside the form: nothing
        PushClick(32, 11);  // behind "Alt": the next character goes there
        HeadlessPushKeys("e" + Enter);
      });
  EXPECT_EQ(RunForm(MakeForm()), KeyEnter);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(name, "Alte");
  EXPECT_EQ(helps, (std::vector<std::string>{"Hilfe eins", "Hilfe drei", "Hilfe eins"}));
}

TEST_F(FormLoopTest, EscTwiceKeepsTheFieldsAlreadyLeft) {
  WhenIdle(nullptr, "Neu" + Down + "42" + Down + "*" + Esc + Esc);
  EXPECT_EQ(RunForm(MakeForm()), KeyEsc);
  EXPECT_EQ(name, "Neu");
  EXPECT_EQ(number, 42);
  EXPECT_EQ(flag, 0) << "the first Esc restored the field being edited";
}

TEST_F(FormLoopTest, EnterInAnyFieldEndsTheForm) {
  WhenIdle(nullptr, Up + Up + "77" + Enter);
  EXPECT_EQ(RunForm(MakeForm()), KeyEnter);
  EXPECT_EQ(helps, (std::vector<std::string>{"Hilfe eins", "Hilfe drei", "Hilfe zwei"}));
  EXPECT_EQ(number, 77);
}

TEST_F(FormLoopTest, CustomValueDisplayAndNoHelp) {
  Form form = MakeForm();
  form.showHelp = nullptr;
  form.fields[1].show = [this] {
    std::string digits = std::to_string(number);
    // This writes at the cursor, so the form must have placed it on the field first. The
    // subtraction is unsigned and needs a number of at most three digits; 30 gets one blank.
    CrtWrite(std::string(3 - digits.size(), ' ') + digits);
  };
  WhenIdle([] { EXPECT_EQ(Text(13, 29, 31), " 30"); }, Enter);
  RunForm(form);
  EXPECT_TRUE(helps.empty());
}

}  // namespace

namespace {

TEST_F(FormLoopTest, FieldShowsTheValueItsCheckStored) {
  WhenIdle(nullptr, Down + "5" + Down);  // 5 breaks the rule: 55 is stored
  // Reads the field after it was left: the typed 5 must have given way to the stored 55, which the
  // two closing Esc do not undo.
  WhenIdle([] { EXPECT_EQ(Text(13, 29, 30), "55"); }, Esc + Esc);
  RunForm(MakeForm());
  EXPECT_EQ(number, 55);
}

}  // namespace
