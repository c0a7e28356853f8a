// Fixture of the field editor, form and dialog tests: the UI fixture plus the
// field editors' and dialogs' start-up state, and key bytes as the keyboard
// delivers them.
#pragma once

#include <string>

#include "common/ui/dialogs.h"
#include "common/ui/forms.h"
#include "tests/ui/ui_test_support.h"

namespace keys {
inline std::string Ext(uint8_t scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}
inline const std::string Right = Ext(scan::Right), Left = Ext(scan::Left), Home = Ext(scan::Home),
                         End = Ext(scan::End), Del = Ext(scan::Del), Up = Ext(scan::Up),
                         Down = Ext(scan::Down), PgUp = Ext(scan::PgUp), PgDn = Ext(scan::PgDn),
                         F1 = Ext(scan::F1);
inline const std::string Esc = "\x1B", Enter = "\r", Backspace = "\b";
}  // namespace keys

class FormsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ResetDialogs();
  }
  void TearDown() override {
    ResetDialogs();
    UiTest::TearDown();
  }
  // Screen column of the hardware cursor (1-based).
  static int CursorColumn() {
    int col = 0, row = 0;
    BiosGetCursor(col, row);
    return col + 1;
  }
  static int CursorRow() {
    int col = 0, row = 0;
    BiosGetCursor(col, row);
    return row + 1;
  }
  // Attributes of columns c1..c2 on a row, all equal to attr.
  static bool AttrIs(int row, int c1, int c2, uint8_t attr) {
    for (int c = c1; c <= c2; ++c)
      if (PeekAttr(c, row) != attr) return false;
    return true;
  }
};
