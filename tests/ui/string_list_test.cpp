#include "common/ui/string_list.h"

#include <vector>

#include "tests/ui/ui_test_support.h"

namespace {

constexpr uint8_t kNormal = 0x07;
constexpr uint8_t kSelected = 0x70;

std::string EntryName(int i) {
  return "Eintrag " + std::to_string(i);
}

bool AppendText(StringList* list, const std::string& s) {
  return ListAppend(list, s.data(), static_cast<uint16_t>(s.size()));
}

std::string CurrentText(const StringList* list) {
  return std::string(static_cast<const char*>(list->currentData), list->currentSize);
}

class StringListTest : public UiTest {
 protected:
  void TearDown() override {
    ListDispose(list_);
    CloseWindow(window_);
    UiTest::TearDown();
  }

  // n entries "Eintrag 1" ... in a list shown in a framed window, area
  // column 2, row 1, width 20, height h. The window's interior is filled
  // with dots so that untouched lines show.
  void MakeList(int n, uint16_t h) {
    window_ = OpenWindow(1, 1, 40, 24, 0x1F, " Liste ");
    TextAttr = 0x01;
    ClrScr();
    for (int r = 1; r <= 22; ++r) {
      GotoXY(1, r);
      CrtWrite(std::string(38, '.').substr(0, r == 22 ? 37 : 38));
    }
    list_ = ListInit();
    ASSERT_NE(list_, nullptr);
    for (int i = 1; i <= n; ++i) ASSERT_TRUE(AppendText(list_.get(), EntryName(i)));
    ListSetArea(list_.get(), 2, 1, 20, h);
  }

  KeyCode Pick(const std::string& keys) {
    const DrawItemProc normal = [this](uint16_t width) {
      TextAttr = kNormal;
      CrtWrite(PadRight(CurrentText(list_.get()), width));
    };
    const DrawItemProc selected = [this](uint16_t width) {
      TextAttr = kSelected;
      CrtWrite(PadRight(CurrentText(list_.get()), width));
    };
    HeadlessPushKeys(keys);
    KeyCode key = 0;
    picked_ = RunListPicker(list_.get(), normal, selected, key);
    EXPECT_EQ(HeadlessPendingKeys(), 0u);
    return key;
  }

  // Screen row of display line `line` (window at row 1, frame row 1).
  static int ScreenRow(int line) { return line + 1; }

  // The page shows entries top.. on consecutive lines, the highlighted one
  // (line row) in the selected colour, untouched dots below the last entry.
  void ExpectPage(int n, int h, int top, int row) {
    for (int line = 1; line <= h; ++line) {
      SCOPED_TRACE(line);
      const int entry = top + line - 1;
      const int r = ScreenRow(line);
      if (entry <= n) {
        EXPECT_EQ(Text(r, 3, 22), PadRight(EntryName(entry), 20));
        EXPECT_EQ(PeekAttr(3, r), line == row ? kSelected : kNormal);
        EXPECT_EQ(PeekAttr(22, r), line == row ? kSelected : kNormal);
      } else {
        EXPECT_EQ(Text(r, 3, 22), std::string(20, '.'));
      }
    }
    EXPECT_EQ(CurrentText(list_.get()), EntryName(top + row - 1));
    EXPECT_EQ(list_->row, row);
  }

  WindowHandle window_;
  StringListHandle list_;
  bool picked_ = false;  // what the last Pick's picker returned
};

std::string Keys(std::initializer_list<KeyCode> codes) {
  std::string s;
  for (KeyCode k : codes) {
    if (k & 0xFF) {
      s += static_cast<char>(k);
    } else {
      s += '\0';
      s += static_cast<char>(k >> 8);
    }
  }
  return s;
}

TEST_F(StringListTest, AppendWalkAndCopy) {
  list_ = ListInit();
  ASSERT_NE(list_, nullptr);
  EXPECT_TRUE(ListEmpty(list_.get()));
  EXPECT_FALSE(ListFirst(list_.get()));
  ListNode* const first = list_->first;

  struct Entry {
    int number;
    ShortString<12> name;
  };
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(ListAppendValue(list_.get(), Entry{i, EntryName(i)}));
  EXPECT_EQ(list_->first, first);  // the first node stays
  EXPECT_EQ(ListCount(list_.get()), 4u);
  EXPECT_EQ(list_->last->next, nullptr);
  EXPECT_EQ(list_->last->data, nullptr);

  std::vector<int> seen;
  ASSERT_TRUE(ListFirst(list_.get()));
  do {
    Entry e{};
    ListCopyCurrent(list_.get(), e);
    EXPECT_EQ(e.name.Str(), EntryName(e.number));
    seen.push_back(e.number);
  } while (ListNext(list_.get()));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(list_->current->next, list_->last);  // ListNext stops on the last entry
}

TEST_F(StringListTest, ClearAndDisposeReleaseEverything) {
  const std::size_t empty = HeapInUse();
  list_ = ListInit();
  const std::size_t header = HeapInUse();
  EXPECT_EQ(header - empty, kListHeaderBytes + kListNodeBytes);
  for (int i = 1; i <= 30; ++i) EXPECT_TRUE(AppendText(list_.get(), EntryName(i)));
  ListClear(list_.get());
  EXPECT_EQ(HeapInUse(), header);
  EXPECT_TRUE(ListEmpty(list_.get()));
  EXPECT_TRUE(AppendText(list_.get(), "wieder"));
  ASSERT_TRUE(ListFirst(list_.get()));
  EXPECT_EQ(CurrentText(list_.get()), "wieder");
  ListClear(list_.get());
  ListDispose(list_);
  EXPECT_EQ(list_, nullptr);
  EXPECT_EQ(HeapInUse(), empty);
}

// Allocations keep HeapReserve free; a failed one leaves nothing behind.
TEST_F(StringListTest, OutOfMemoryLeavesListUnchanged) {
  HeapReserve = 100;
  SetHeapCapacity(100 + kListHeaderBytes);  // header fits, end node does not
  list_ = ListInit();
  EXPECT_EQ(list_, nullptr);
  EXPECT_EQ(HeapInUse(), 0u);

  SetHeapCapacity(100 + kListHeaderBytes + kListNodeBytes);
  list_ = ListInit();
  ASSERT_NE(list_, nullptr);
  const std::size_t used = HeapInUse();

  const std::string data(40, 'x');
  const std::size_t cases[] = {
      0,                              // the copy does not fit
      40 + 100 - 1,                   // still one byte short for the copy
      40 + 100,                       // copy fits, the new end node does not
      40 + kListNodeBytes + 100 - 1,  // one byte short for the end node
  };
  for (std::size_t extra : cases) {
    SCOPED_TRACE(extra);
    SetHeapCapacity(used + extra);
    EXPECT_FALSE(AppendText(list_.get(), data));
    EXPECT_EQ(HeapInUse(), used);
    EXPECT_TRUE(ListEmpty(list_.get()));
  }
  SetHeapCapacity(used + 40 + kListNodeBytes + 100);
  EXPECT_TRUE(AppendText(list_.get(), data));
  EXPECT_EQ(ListCount(list_.get()), 1u);
}

struct PickCase {
  const char* name;
  int entries;
  uint16_t height;
  std::string keys;  // movement keys; Enter is added
  int top;           // entry on the first line afterwards
  int row;           // highlighted line afterwards
};

// Shown in test listings by its name instead of its bytes.
void PrintTo(const PickCase& c, std::ostream* os) {
  *os << c.name;
}

class PickerScrollTest : public StringListTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickerScrollTest, EndsOnExpectedPage) {
  const PickCase& c = GetParam();
  MakeList(c.entries, c.height);
  EXPECT_EQ(Pick(c.keys + "\r"), KeyEnter);
  EXPECT_TRUE(picked_);
  ExpectPage(c.entries, c.height, c.top, c.row);
}

const PickCase kPickCases[] = {
    {"ShortListPgDnHighlightsLast", 3, 15, Keys({KeyPgDn}), 1, 3},
    {"ShortListPgUpHighlightsFirst", 3, 15, Keys({KeyDown, KeyDown, KeyPgUp}), 1, 1},
    {"PgDnKeepsLine", 40, 15, Keys({KeyPgDn}), 15, 1},
    {"PgDnKeepsLineMidPage", 40, 15, Keys({KeyDown, KeyDown, KeyDown, KeyPgDn}), 15, 4},
    {"SecondPgDnEndsOnLastEntry", 40, 15, Keys({KeyPgDn, KeyPgDn}), 26, 15},
    {"PgDnAtEndStays", 40, 15, Keys({KeyPgDn, KeyPgDn, KeyPgDn}), 26, 15},
    {"PgUpMovesPageKeepsLine", 40, 15, Keys({KeyPgDn, KeyPgDn, KeyPgUp}), 12, 15},
    {"PgUpNearStartGoesToFirst", 40, 15, Keys({KeyPgDn, KeyPgUp}), 1, 1},
    {"DownOnLastChangesNothing", 3, 15, Keys({KeyDown, KeyDown, KeyDown, KeyDown}), 1, 3},
    {"UpOnFirstChangesNothing", 3, 15, Keys({KeyUp}), 1, 1},
    {"DownAtBottomScrolls", 20, 5, Keys({KeyDown, KeyDown, KeyDown, KeyDown, KeyDown}), 2, 5},
    {"UpAtTopScrolls", 20, 5,
     Keys(
         {KeyDown, KeyDown, KeyDown, KeyDown, KeyDown, KeyDown, KeyUp, KeyUp, KeyUp, KeyUp, KeyUp}),
     2, 1},
    {"ExactlyOnePageFull", 5, 5, Keys({KeyPgDn}), 1, 5},
    {"PgDnWithTwoPagesAndMore", 11, 5, Keys({KeyPgDn}), 5, 1},
    {"PgDnShortOfTwoPages", 10, 5, Keys({KeyDown, KeyPgDn}), 6, 5},
};

INSTANTIATE_TEST_SUITE_P(Cases, PickerScrollTest, ::testing::ValuesIn(kPickCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(StringListTest, PickerReturnsOtherKeysAndKeepsPositionForNextRun) {
  MakeList(40, 15);
  EXPECT_EQ(Pick(Keys({KeyPgDn, KeyDown, KeyF1})), KeyF1);
  ExpectPage(40, 15, 15, 2);
  EXPECT_EQ(Pick("x"), 'x');
  ExpectPage(40, 15, 15, 2);
  EXPECT_EQ(Pick(Keys({KeyLeft})), KeyLeft);
  EXPECT_EQ(Pick(Keys({KeyEsc})), KeyEsc);
  ExpectPage(40, 15, 15, 2);
}

// Moving the highlight within the page redraws two lines only: the old one
// plain, then the new one highlighted. Scrolling redraws the page.
TEST_F(StringListTest, PickerRedrawsOnlyWhatMoved) {
  MakeList(20, 5);
  std::vector<std::string> calls;
  const DrawItemProc normal = [&](uint16_t width) {
    calls.push_back("n " + CurrentText(list_.get()) + " @" + std::to_string(WhereY()));
    TextAttr = kNormal;
    CrtWrite(PadRight(CurrentText(list_.get()), width));
  };
  const DrawItemProc selected = [&](uint16_t width) {
    calls.push_back("s " + CurrentText(list_.get()) + " @" + std::to_string(WhereY()));
    TextAttr = kSelected;
    CrtWrite(PadRight(CurrentText(list_.get()), width));
  };
  KeyCode key = 0;
  HeadlessPushKeys(Keys({KeyDown, KeyDown, KeyDown, KeyDown}));
  WhenIdle(
      [&] {
        EXPECT_EQ(calls.size(), 6u + 2 * 4);  // page and highlight, then two per Down
        const std::vector<std::string> last(calls.end() - 2, calls.end());
        EXPECT_EQ(last, (std::vector<std::string>{"n Eintrag 4 @4", "s Eintrag 5 @5"}));
        calls.clear();
      },
      Keys({KeyDown}));
  WhenIdle(
      [&] {
        // Down on the last line scrolls: the whole page again, then the highlight.
        EXPECT_EQ(calls,
                  (std::vector<std::string>{"n Eintrag 2 @1", "n Eintrag 3 @2", "n Eintrag 4 @3",
                                            "n Eintrag 5 @4", "n Eintrag 6 @5", "s Eintrag 6 @5"}));
      },
      "\r");
  EXPECT_TRUE(RunListPicker(list_.get(), normal, selected, key));
  EXPECT_EQ(key, KeyEnter);
  EXPECT_EQ(CurrentText(list_.get()), EntryName(6));
}

TEST_F(StringListTest, PickerOnEmptyListReadsNoKey) {
  MakeList(0, 5);
  const std::string before = Screen();
  HeadlessPushKeys("\r");
  KeyCode key = 1234;
  EXPECT_FALSE(RunListPicker(list_.get(), nullptr, nullptr, key));
  EXPECT_EQ(key, 1234);
  EXPECT_EQ(list_->currentData, nullptr);
  EXPECT_EQ(HeadlessPendingKeys(), 1u);
  EXPECT_EQ(Screen(), before);
  ReadKey();
}

TEST_F(StringListTest, LocateShowsCurrentEntry) {
  const struct {
    int entries, height, current, top, row;
  } cases[] = {
      {12, 5, 10, 8, 3},                                      // page ends with the last entry
      {12, 5, 12, 8, 5}, {12, 5, 8, 8, 1},                    // a full page follows: current on top
      {12, 5, 1, 1, 1},  {6, 5, 3, 2, 2},  {3, 15, 2, 1, 2},  // fewer entries than lines
  };
  MakeList(20, 5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    ListClear(list_.get());
    for (int i = 1; i <= c.entries; ++i) AppendText(list_.get(), EntryName(i));
    list_->areaHeight = static_cast<uint16_t>(c.height);
    ASSERT_TRUE(ListFirst(list_.get()));
    for (int i = 1; i < c.current; ++i) ListNext(list_.get());
    ListLocate(list_.get());
    EXPECT_EQ(CurrentText(list_.get()), EntryName(c.current));
    EXPECT_EQ(list_->row, c.row);
    EXPECT_EQ(std::string(static_cast<const char*>(list_->top->data), list_->top->size),
              EntryName(c.top));
  }
  // The picker starts on the located page.
  ListClear(list_.get());
  for (int i = 1; i <= 12; ++i) AppendText(list_.get(), EntryName(i));
  ListSetArea(list_.get(), 2, 1, 20, 5);
  ASSERT_TRUE(ListFirst(list_.get()));
  for (int i = 1; i < 10; ++i) ListNext(list_.get());
  ListLocate(list_.get());
  EXPECT_EQ(Pick("\r"), KeyEnter);
  ExpectPage(12, 5, 8, 3);
}

}  // namespace
