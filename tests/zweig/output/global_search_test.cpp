// Global search: finding a term line by line, the hits of a project's files,
// the walk with its stops, and the hit list that opens the editor.
#include "zweig/output/global_search.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/host/files.h"
#include "common/host/heap.h"
#include "common/host/text_file.h"
#include "common/host/video.h"
#include "common/ui/string_list.h"
#include "tests/zweig/output/project_fixture.h"
#include "zweig/config/desktop.h"
#include "zweig/config/extra_settings.h"
#include "zweig/output/hit_list.h"
#include "zweig/output/text_search.h"

namespace {

// Drives the search from its smallest part to the whole walk. FindNextHit runs over a table of
// small files, UpperCaseGerman and IsWholeWord over single strings, SearchFile fills a hit list
// that HitEntries reads back, and GlobalSearch runs over a topic tree with scripted keys.
// GlobalSearch takes its keys while it runs, so the steps have to be queued before the call, in
// the order form, hit list, editor, hit list. Checks inside a step see the screen at that moment;
// checks after the call see the return value and what is left behind.
const std::string kDown = std::string(1, '\0') + static_cast<char>(scan::Down);

// A hit as FindNextHit reports it, line and column both counted from 1. Lines are those of the
// reader, so a long line that is split counts more than once.
struct Found {
  uint32_t line;
  uint16_t column;
  bool operator==(const Found&) const = default;
};

// Lets a failed comparison print hits as "3:1".
std::ostream& operator<<(std::ostream& out, const Found& f) {
  return out << f.line << ":" << f.column;
}

// Where ignoreCase is set, the term is given in upper case, because the searched line comes back
// upper-cased and is compared with it in that form.
struct FindCase {
  const char* what;
  std::string content;
  std::string term;
  bool ignoreCase;
  bool wholeWords;
  std::vector<Found> hits;
  std::string firstText = {};  // the line of the first hit as searched, when given
};

// Literals are broken after \xE1 where a letter such as e follows, as it would otherwise be read
// as another hex digit. Two columns worked out: "aa" in "aaaa" is found at 1 and again at 1 + 2 =
// 3, not at 2; and 260 x before "Biene" leave 5 x on the second line after the split at 255, so
// the hit is 2:6 and the next line of the file is number 3.
const FindCase kFindCases[] = {
    {"hits never overlap", "aaaa\r\n", "aa", false, false, {{1, 1}, {1, 3}}},
    {"twice in a line, then further down",
     "Biene und Biene\r\nkeine\r\nBiene",
     "Biene",
     false,
     false,
     {{1, 1}, {1, 11}, {3, 1}}},
    {"case counts", "Biene BIENE biene", "Biene", false, false, {{1, 1}}},
    {"case ignored: the line comes back upper-cased",
     "Biene BIENE biene",
     "BIENE",
     true,
     false,
     {{1, 1}, {1, 7}, {1, 13}},
     "BIENE BIENE BIENE"},
    {"an occurrence inside a word is passed over, the word behind it found",
     "Fahrrad Rad",
     "RAD",
     true,
     true,
     {{1, 9}}},
    {"- and _ are word characters, brackets and dots are not",
     "Bau-Plan Bau_2 (Bau) Bau.",
     "Bau",
     false,
     true,
     {{1, 17}, {1, 22}}},
    {"a whole word at column 1 and at the end of the line",
     "Bau Bau",
     "Bau",
     false,
     true,
     {{1, 1}, {1, 5}}},
    {"umlauts are word characters", "K\x84se K", "K", false, true, {{1, 6}}},
    {"umlauts with case ignored",
     "gr\x81n Gr\x81n GR\x9AN gR\x81N",
     "GR\x9AN",
     true,
     false,
     {{1, 1}, {1, 6}, {1, 11}, {1, 16}},
     "GR\x9AN GR\x9AN GR\x9AN GR\x9AN"},
    {"umlauts with case", "gr\x81n Gr\x81n GR\x9AN", "gr\x81n", false, false, {{1, 1}}},
    {"sharp s stays and is a word character",
     "Stra\xE1"
     "e STRA\xE1"
     "E Fu\xE1"
     "weg Fu",
     "FU",
     true,
     true,
     {{1, 22}},
     "STRA\xE1"
     "E STRA\xE1"
     "E FU\xE1"
     "WEG FU"},
    {"sharp s matches itself with case ignored",
     "Stra\xE1"
     "e STRA\xE1"
     "E",
     "STRA\xE1"
     "E",
     true,
     false,
     {{1, 1}, {1, 8}}},
    {"a line longer than 255 goes on as the next line, as in the editor",
     std::string(260, 'x') + "Biene\r\nBiene",
     "Biene",
     false,
     false,
     {{2, 6}, {3, 1}}},
    {"an occurrence across the 255 split is not found",
     std::string(253, 'x') + "Biene",
     "Biene",
     false,
     false,
     {}},
    {"CR, LF and a lone CR end lines; Ctrl-Z ends the file",
     "a\rBiene\nb\r\nBiene\x1A Biene",
     "Biene",
     false,
     false,
     {{2, 1}, {4, 1}}},
    {"an empty term has no hits", "Biene", "", false, false, {}},
};

// Called by GoogleTest when it prints a parameter, so a failure names the case in words.
void PrintTo(const FindCase& c, std::ostream* out) {
  *out << c.what;
}

class FindNextHitTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindNextHitTest, FindsTheHitsOfAFile) {
  const FindCase& c = GetParam();
  ScratchFolder folder("zw_find");
  // Binary mode keeps CR, LF and Ctrl-Z as the case gives them. The temporary stream is closed at
  // the end of this statement, so the content is on disk before the reader opens it.
  std::ofstream("T.TXT", std::ios::binary) << c.content;
  TextReader file;
  ASSERT_TRUE(file.Open("T.TXT"));
  std::vector<Found> hits;
  std::string line, firstText;
  // Together with line, these carry the position from one call of FindNextHit to the next; they
  // start empty and at 0, and the loop must not change them.
  uint16_t column = 0;
  uint32_t lineNumber = 0;
  while (FindNextHit(file, line, column, lineNumber, c.term, c.ignoreCase, c.wholeWords)) {
    // Copied now, since later calls reuse line.
    if (hits.empty()) firstText = line;
    hits.push_back({lineNumber, column});
    // Ends the test if the search ever stops moving forward, instead of looping without end.
    ASSERT_LT(hits.size(), 100u);
  }
  EXPECT_EQ(hits, c.hits);
  if (!c.firstText.empty()) {
    EXPECT_EQ(firstText, c.firstText);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FindNextHitTest, ::testing::ValuesIn(kFindCases),
                         [](const ::testing::TestParamInfo<FindCase>& testInfo) {
                           // Test names may hold only letters, digits and underscores, so "case
                           // counts" becomes "case_counts". Names must also be unique: two
                           // descriptions that differ only in punctuation would clash.
                           std::string name;
                           for (const char* p = testInfo.param.what; *p != '\0'; ++p) {
                             // The cast matters for bytes above 127, since isalnum is undefined
                             // for negative values.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

TEST(TextSearchTest, UpperCaseGermanAndWholeWords) {
  // The braces come directly after z in the character set and catch a range that reaches too far;
  // \xE1 and \x82 must come through unchanged.
  std::string s = "abc xyz \x84\x94\x81 \x8E\x99\x9A \xE1 \x82 {}";
  UpperCaseGerman(s);
  EXPECT_EQ(s, "ABC XYZ \x8E\x99\x9A \x8E\x99\x9A \xE1 \x82 {}");

  // Columns count from 1. "Bau" at column 2 with length 3 would end at column 4 of a
  // three-character line, and that is not a whole word.
  const struct {
    const char* line;
    std::size_t column, length;
    bool whole;
  } cases[] = {
      {"Bau", 1, 3, true},
      {"aBau", 2, 3, false},
      {"Bau-", 1, 3, false},
      {"_Bau", 2, 3, false},
      {"\xE1"
       "Bau",
       2, 3, false},
      {"(Bau)", 2, 3, true},
      {"9Bau", 2, 3, false},
      {"Bau", 2, 3, false},
      {"\x9A"
       "Bau\x84",
       2, 3, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsWholeWord(c.line, c.column, c.length), c.whole) << c.line << " " << c.column;
  }
}

// The entries of the hit list, as (name, line, column, text).
struct Entry {
  std::string name;
  uint32_t line;
  uint16_t column;
  std::string text;
  bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << e.name << " " << e.line << ":" << e.column << " \"" << e.text << "\"";
}

// Walks the list from its first entry and thereby moves its current entry. A null or empty list
// gives an empty vector.
std::vector<Entry> HitEntries(StringList* hits) {
  std::vector<Entry> entries;
  if (hits == nullptr || !ListFirst(hits)) return entries;
  // ListFirst already stands on an entry, so it is copied before ListNext moves on.
  do {
    HitEntry hit;
    ListCopyCurrent(hits, hit);
    entries.push_back({hit.fileName.Str(), hit.lineNumber, hit.column, hit.text.Str()});
  } while (ListNext(hits));
  return entries;
}

class GlobalSearchTest : public ProjectWalkTest {
 protected:
  void SetUp() override {
    ProjectWalkTest::SetUp();
    // Installed after the base fixture is set up, and checked in TearDown before the base takes it
    // down.
    steps_.Install();
  }
  void TearDown() override {
    // A search that returns early would leave steps unused, and their checks would silently never
    // have run.
    EXPECT_TRUE(steps_.Done()) << "keys left that the test meant to give";
    ProjectWalkTest::TearDown();
  }
  // Screen row of hit-list entry i (from 1), columns of its area.
  static std::string ListRow(int i) { return ScreenRow(2 + i, 3, 78); }
  // 76 is the width of columns 3 to 78 that ListRow reads, so a match also proves that the rest of
  // the row is blank.
  static std::string Padded(const std::string& s) { return PadRight(s, 76); }

  // Each step pairs a check, or nullptr for none, with the keys to give.
  IdleSteps steps_;
};

TEST_F(GlobalSearchTest, HitEntriesHoldNameLineColumnAndTheCutLine) {
  Put("A.TXT", "Honig und Honig\r\n\r\n" + std::string(75, '-') + " honig\r\n" +
                   std::string(258, '.') + "Honigtopf\r\n");
  Put("B.TXT", "Wachs\r\nHONIGWABE");
  StringListHandle hits = ListInit();
  for (const char* name : {"A.TXT", "B.TXT", "FEHLT.TXT"}) {
    // A missing file also returns true: it gives no hits but does not stop a walk.
    EXPECT_TRUE(SearchFile(hits.get(), Options.globalPath, name, "honig", true, false)) << name;
  }
  const std::vector<Entry> expected = {
      {"A.TXT", 1, 1, "HONIG UND HONIG"},     {"A.TXT", 1, 11, "HONIG UND HONIG"},
      {"A.TXT", 3, 77, std::string(70, '-')}, {"A.TXT", 5, 4, "...HONIGTOPF"},
      {"B.TXT", 2, 1, "HONIGWABE"},
  };
  EXPECT_EQ(HitEntries(hits.get()), expected);
}

TEST_F(GlobalSearchTest, FullListKeepsTheHitsSoFarAndStops) {
  Put("A.TXT", "Biene Biene Biene\r\nBiene Biene Biene\r\n");
  // Created before the capacity is worked out, so that what it takes is already part of
  // HeapInUse().
  StringListHandle hits = ListInit();
  // Room for three entries above the reserve.
  SetHeapCapacity(HeapInUse() + static_cast<std::size_t>(HeapReserve) +
                  3 * (sizeof(HitEntry) + kListNodeBytes) + 8);
  bool shown = false;
  steps_.Add([&] { shown = ScreenShows(kHitListFullMessage); }, "\x1B");
  // The file has six hits and there is room for three; the fourth brings the message, and false
  // tells the caller to stop.
  const bool goOn = SearchFile(hits.get(), Options.globalPath, "A.TXT", "Biene", false, false);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(goOn);
  EXPECT_EQ(HitEntries(hits.get()).size(), 3u);
}

// Topics in pre-order; no file, a missing file and a name outside the
// project directory are passed over.
TEST_F(GlobalSearchTest, WalkListsTheHitsOfEveryLinkedFileInPreOrder) {
  TreeNode* eins = Add(nullptr, "Eins", "A.TXT");
  Add(eins, "Eins.Eins");
  Add(eins, "Eins.Zwei", "B.TXT");
  Add(nullptr, "Zwei", "FEHLT.TXT");
  Add(nullptr, "Drei", "../X.TXT");
  Add(nullptr, "Vier", "C.TXT");
  Put("A.TXT", "Die Biene\r\nfliegt\r\nbienen");
  Put("B.TXT", std::string(280, 'x') + "Biene");
  Put("C.TXT", "biene");
  // Holds the term on purpose: if the link out of the project were followed, a fifth row would
  // appear in the list.
  std::ofstream(folder_->Path() / "X.TXT") << "Biene";
  Options.searchTerm = "biene";
  Options.ignoreCase = 1;
  Options.wholeWords = 0;

  steps_.Add(nullptr, "\r");  // the search options as they are
  steps_.Add(
      [&] {
        EXPECT_TRUE(ScreenRow(2).find(" Fundstellen-Liste ") != std::string::npos);
        EXPECT_EQ(ListRow(1), Padded("A.TXT: DIE BIENE"));
        EXPECT_EQ(ListRow(2), Padded("A.TXT: BIENEN"));
        EXPECT_EQ(ListRow(3), Padded("B.TXT: " + std::string(25, 'X') + "BIENE"));
        EXPECT_EQ(ListRow(4), Padded("C.TXT: BIENE"));
        EXPECT_EQ(ListRow(5), Padded(""));
        // Entry 1 is on screen row 3 and starts out selected.
        EXPECT_EQ(PeekAttr(3, 3), Colors.treeSelected);
        EXPECT_EQ(PeekAttr(3, 4), Colors.treeText);
      },
      kDown + kDown + "\r");  // open the hit in the long line
  // Two steps down from entry 1 lead to entry 3, the hit in B.TXT.
  steps_.Add(
      [&] {
        EXPECT_NE(ScreenRow(2).find(" " + Path("B.TXT") + " "), std::string::npos);
        EXPECT_EQ(ScreenRow(3, 11, 15), "2    ");  // line of the editor's split
        EXPECT_EQ(ScreenRow(3, 23, 25), "26 ");
        // A capital B, as in the file: the upper-casing of the search affects the list but not the
        // text in the editor.
        EXPECT_EQ(BiosCharUnderCursor(), 'B');
      },
      "\x1Bn");  // leave the editor without saving
  // Row 5 is entry 3, so the selection survived the editor, and one step down reaches C.TXT.
  steps_.Add([&] { EXPECT_EQ(PeekAttr(3, 5), Colors.treeSelected) << "not back at the entry"; },
             kDown + "\r");
  steps_.Add(
      [&] {
        EXPECT_NE(ScreenRow(2).find(" " + Path("C.TXT") + " "), std::string::npos);
        EXPECT_EQ(BiosCharUnderCursor(), 'b');
      },
      "\x1Bn");
  steps_.Add(nullptr, "\x1B");  // leave the list

  // Taken after the steps are queued, so that only what GlobalSearch itself keeps could make a
  // difference.
  const std::size_t heapBefore = HeapInUse();
  EXPECT_TRUE(GlobalSearch());
  EXPECT_EQ(HeapInUse(), heapBefore) << "the hit list is released";
  EXPECT_EQ(Get("B.TXT"), std::string(280, 'x') + "Biene");
}

// The list's key hint names keys the editor does not take: it is gone while
// a hit is open and back when the list is.
TEST_F(GlobalSearchTest, TheListsKeyHintIsNotShownInTheEditor) {
  Add(nullptr, "Eins", "A.TXT");
  Put("A.TXT", "Biene");
  Options.searchTerm = "Biene";
  Extras.keyHint = true;
  DrawDesktop();
  // Reads the bottom row anew at each call, so every step sees the screen of its own moment.
  const auto hinted = [] { return ScreenRow(25).find("E Ersetzen") != std::string::npos; };
  steps_.Add(nullptr, "\r");
  steps_.Add([&] { EXPECT_TRUE(hinted()); }, "\r");
  steps_.Add([&] { EXPECT_FALSE(hinted()) << ScreenRow(25); }, "\x1Bn");
  steps_.Add([&] { EXPECT_TRUE(hinted()) << ScreenRow(25); }, "\x1B");
  EXPECT_TRUE(GlobalSearch({}, {"Enter zur Stelle", "E Ersetzen"}));
  CloseDesktop();
  // Extras outlives this test, so the hint is switched off again for those that follow.
  Extras.keyHint = false;
}

TEST_F(GlobalSearchTest, KeyOrEmptyTermStopsTheWalkAndTheListStillShows) {
  Add(nullptr, "Eins", "A.TXT");
  Add(nullptr, "Zwei", "B.TXT");
  Put("A.TXT", "Biene");
  Put("B.TXT", "Biene");
  Options.searchTerm = "Biene";

  // A key pressed while the files are searched: read after the first file.
  steps_.Add(nullptr, "\rx");
  steps_.Add(
      [&] {
        EXPECT_EQ(ListRow(1), Padded("A.TXT: BIENE"));
        EXPECT_EQ(ListRow(2), Padded(""));
      },
      "\x1B");
  EXPECT_FALSE(GlobalSearch());
  // The x was used up by the walk and did not reach the list.
  EXPECT_EQ(HeadlessPendingKeys(), 0u);

  // No term: the message at the first linked file, then the empty list.
  Options.searchTerm = "";
  steps_.Add(nullptr, "\r");
  steps_.Add([&] { EXPECT_TRUE(ScreenShows(kNoSearchTermMessage)); }, "\x1B");
  steps_.Add(
      [&] {
        EXPECT_TRUE(ScreenShows(" Fundstellen-Liste "));
        EXPECT_FALSE(ScreenShows(kNoSearchTermMessage));
        EXPECT_EQ(ListRow(1), Padded(""));
      },
      "\x1B");
  EXPECT_FALSE(GlobalSearch());

  // Esc in the form (the first one restores the field): no search at all.
  steps_.Add(nullptr, "\x1B\x1B");
  // True although nothing was searched: leaving the form does not count as a stopped walk.
  EXPECT_TRUE(GlobalSearch());
  EXPECT_EQ(HeadlessPendingKeys(), 0u);
}

}  // namespace
