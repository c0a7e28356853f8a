// Replace across the project: the places in a text's bytes, the hit list's
// E and Z over a project of 1,000 texts (every hit replaced, the count, the
// whole replacement taken back byte for byte), a full disk midway, a text
// changed by another program, and the headings.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/host/cp437.h"
#include "common/host/file_stamp.h"
#include "common/project/topic_record.h"
#include "tests/support/file_faults.h"
#include "tests/zweig/output/project_fixture.h"
#include "zweig/config/options.h"
#include "zweig/main_loop.h"
#include "zweig/output/global_search.h"
#include "zweig/output/text_replace.h"
#include "zweig/output/text_search.h"
#include "zweig/project_history.h"
#include "zweig/project_replace.h"

namespace {

// With case ignored the term itself must be in upper case, umlauts included, before it is
// compared; build terms here and not by hand.
ReplaceTerm Term(std::string term, bool ignoreCase, bool wholeWords) {
  ReplaceTerm t{std::move(term), ignoreCase, wholeWords};
  if (ignoreCase) UpperCaseGerman(t.term);
  return t;
}

TEST(TextReplaceTest, OnlyThePlacesChangeAndEveryOtherByteStays) {
  struct Case {
    const char* what;
    std::string bytes;
    // Line and column, both from 1. A place is only a proposal: it is replaced if it exists and
    // the term still stands there under the term's rules, otherwise it is passed over and not
    // counted.
    std::vector<TextPlace> places;
    ReplaceTerm term;
    std::string expected;
    std::size_t count;
  };
  const std::string longLine = std::string(254, 'x') + " Honig";  // pieces of 255 and 6
  const Case cases[] = {
      {"line ends of every kind kept", "a Honig\r\nHonig\nb\rHonig", {{1, 3}, {2, 1}, {4, 1}},
       Term("Honig", false, false), "a Met\r\nMet\nb\rMet", 3},
      {"Ctrl-Z ends the text, the bytes behind it stay", "Honig\x1AHonig", {{1, 1}, {2, 1}},
       Term("Honig", false, false), "Met\x1AHonig", 1},
      {"a long line in the editor's pieces", longLine + "\r\n", {{2, 1}},
       Term("Honig", false, false), std::string(254, 'x') + " Met\r\n", 1},
      {"a place where the term no longer stands", "Honig Wachs", {{1, 1}, {1, 7}},
       Term("Honig", false, false), "Met Wachs", 1},
      {"case ignored, umlauts too", "\x81""ber \x9A""BER", {{1, 1}, {1, 6}},
       Term("\x81""ber", true, false), "x x", 2},
      {"whole words: not inside a longer word", "Honigwabe Honig", {{1, 1}, {1, 11}},
       Term("Honig", false, true), "Honigwabe Met", 1},
      {"a replacement holding the term", "Honig Honig", {{1, 1}, {1, 7}},
       Term("Honig", false, false), "Met Met", 2},
  };
  for (const Case& c : cases) {
    std::size_t count = 0;
    const std::string replacement = std::string(c.what).find("umlauts") != std::string::npos
                                        ? "x"
                                        : "Met";
    EXPECT_EQ(ReplaceAtPlaces(c.bytes, c.places, c.term, replacement, count), c.expected)
        << c.what;
    EXPECT_EQ(count, c.count) << c.what;
  }
  // "Honigwabe" takes columns 1 to 9 and is no whole word, so the hits begin at 11 and 17.
  EXPECT_EQ(TermColumns("Honigwabe Honig HONIG", Term("honig", true, true)),
            (std::vector<std::size_t>{11, 17}));
}

class ReplaceTest : public ProjectWalkTest {
 protected:
  // The base class comes first: it puts the options into their start-up state and would undo the
  // search settings made here. Each step is a check and the keys typed after it, taken up when the
  // program waits for input.
  void SetUp() override {
    ProjectWalkTest::SetUp();
    steps_.Install();
    Options.searchTerm = "Honig";
    Options.ignoreCase = 1;
    Options.wholeWords = 1;
  }
  void TearDown() override {
    EXPECT_TRUE(steps_.Done()) << "the program stopped waiting before every step ran";
    ProjectWalkTest::TearDown();
  }
  // The search with the hit list's keys of the replace, as "AS" runs it.
  void Search(ProjectReplace& replace) {
    (void)GlobalSearch([&replace](KeyCode key, StringList* hits) {
      return replace.OnKey(key, hits);
    });
  }
  // Row k of the hit list, from 1, without the frame: columns 3 to 78 are 76 characters, so an
  // empty row is 76 blanks.
  static std::string ListRow(int k) { return ScreenRow(2 + k, 3, 78); }
  IdleSteps steps_;
};

// Text k: a few lines with "Honig" in several spellings; some hold it as a
// part of a longer word only.
std::string Text(int k) {
  // Every text has one whole word to replace, every third two more. "Honigwabe" and "Waldhonig"
  // must stay. The mixture of line ends and the last line without one make any change to the other
  // bytes show.
  std::string text = "Kapitel " + std::to_string(k) + ": der Honig und die Biene.\r\n";
  if (k % 3 == 0) text += "HONIG, honig und Honigwabe\r\n";
  if (k % 7 == 0) text += "nur Waldhonig hier\n";
  text += "Ende";
  return text;
}

TEST_F(ReplaceTest, AThousandTextsEveryHitReplacedCountedAndTakenBackByteForByte) {
  constexpr int kTexts = 1000;
  std::map<std::string, std::string> before;
  std::size_t hits = 0;
  for (int k = 1; k <= kTexts; ++k) {
    char name[16];
    // Four digits with leading zeros keep the order of the names the same as the order of the
    // chapters.
    std::snprintf(name, sizeof name, "T%04d.TXT", k);
    Add(nullptr, "Kapitel " + std::to_string(k), name);
    Put(name, Text(k));
    before[name] = Text(k);
    // Over 1,000 texts this adds up to 1000 + 2 * 333 = 1,666 hits.
    hits += 1 + (k % 3 == 0 ? 2 : 0);
  }
  const std::string summary =
      ReplaceSummary(hits, static_cast<std::size_t>(kTexts), 0);
  EXPECT_EQ(summary, std::to_string(hits) + " Ersetzungen in 1000 Texten");

  // The steps are queued before Search starts, since the program takes them while it runs: "e"
  // begins the replacement, "a" answers for all hits, "z" asks to take it back and "j" confirms.
  steps_.Add(nullptr, "\r");  // the search options as they are
  steps_.Add([] { EXPECT_EQ(ListRow(1).substr(0, 22), "T0001.TXT: KAPITEL 1: "); }, "e");
  steps_.Add([] { EXPECT_TRUE(ScreenShows(kReplacePrompt)); }, "Nektar\r");
  steps_.Add(
      [] {
        EXPECT_TRUE(ScreenShows("T0001.TXT, Zeile 1:"));
        EXPECT_TRUE(ScreenShows(kReplaceQuestion));
      },
      "a");
  steps_.Add([&] { EXPECT_TRUE(ScreenShows(summary)); }, " ");
  steps_.Add(
      [&] {
        // Searched again: no hit is left, and every text holds the
        // replacement where the term stood as a word.
        EXPECT_EQ(ListRow(1), std::string(76, ' '));
        // The expected text is worked out from the old bytes by the same functions the program
        // has, with the piece's index + 1 as the line. ReplaceAtPlaces itself is checked against
        // fixed texts in the first test.
        for (const auto& [name, text] : before) {
          std::string expected = text;
          std::size_t count = 0;
          std::vector<TextPlace> places;
          std::size_t end = 0;
          const std::vector<TextPiece> pieces = TextPieces(text, end);
          for (std::size_t i = 0; i < pieces.size(); ++i) {
            const std::string line = text.substr(pieces[i].start, pieces[i].length);
            for (std::size_t c : TermColumns(line, Term("Honig", true, true))) {
              places.push_back({static_cast<uint32_t>(i + 1), static_cast<uint32_t>(c)});
            }
          }
          expected = ReplaceAtPlaces(text, places, Term("Honig", true, true), "Nektar", count);
          ASSERT_EQ(Get(name), expected) << name;
        }
      },
      "z");
  // The literal is split because the c that follows would be read as another digit of the hex
  // escape.
  steps_.Add([] { EXPECT_TRUE(ScreenShows("Das letzte Ersetzen zur\x81""cknehmen (J/N)?")); }, "j");
  steps_.Add([] { EXPECT_TRUE(ScreenShows("Das Ersetzen ist zur\x81""ckgenommen")); }, " ");
  steps_.Add([] { EXPECT_EQ(ListRow(1).substr(0, 9), "T0001.TXT"); }, "\x1B");
  ProjectReplace replace;
  Search(replace);
  for (const auto& [name, text] : before) EXPECT_EQ(Get(name), text) << name;
  // No heading holds the term, so the replacement has changed texts only.
  EXPECT_FALSE(replace.HeadingsChanged());
}

TEST_F(ReplaceTest, AFullDiskMidwayLeavesEveryTextOldOrNewNeverHalf) {
  // Texts whose replaced contents outgrow the file size limit from the
  // 600th on: the disk is full there.
  constexpr int kTexts = 1000;
  std::vector<std::string> names;
  std::map<std::string, std::vector<TextPlace>> places;
  std::map<std::string, std::string> before;
  for (int k = 1; k <= kTexts; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "T%04d.TXT", k);
    // A short text has 112 bytes and grows by 45 to 157, well under the limit of 300. From the
    // 600th on it has 302 bytes and would grow to 347, so at most 599 texts can be replaced.
    const std::string text = "Honig " + std::string(k < 600 ? 100 : 290, 'x') + "\r\nEnde";
    Put(name, text);
    names.push_back(name);
    places[name] = {{1, 1}};
    before[name] = text;
  }
  const std::string replacement(50, 'N');
  TextReplaceResult result;
  {
    // The limit holds only inside this block: the long texts are written before it, and the checks
    // below run without it.
    FileSizeLimit limit(300);
    result = ReplaceInTexts(names, places, Term("Honig", true, true), replacement);
  }
  EXPECT_TRUE(result.failed);
  EXPECT_GE(result.texts.size(), 500u);
  EXPECT_LT(result.texts.size(), 599u + 1);
  EXPECT_EQ(result.replaced, result.texts.size());
  std::size_t replaced = 0;
  for (const std::string& name : names) {
    const std::string now = Get(name);
    const std::string old = before[name];
    // "Honig" has five bytes; everything after it must be kept as it was.
    const std::string changed = replacement + old.substr(5);
    ASSERT_TRUE(now == old || now == changed) << name << " is half written";
    if (now == changed) ++replaced;
  }
  EXPECT_EQ(replaced, result.texts.size()) << "the result names exactly the texts replaced";
  // The scratch files carry this ending; the one being written when the disk was full must be
  // removed as well.
  for (const auto& entry : std::filesystem::directory_iterator(Options.globalPath)) {
    EXPECT_EQ(entry.path().string().find(".$$$"), std::string::npos) << "scratch file left";
  }
}

TEST_F(ReplaceTest, ATextChangedSinceTheSearchIsAskedAboutAndHeadingsOnRequest) {
  Add(nullptr, "Honig im Sommer", "A.TXT");
  Add(nullptr, "Wachs", "B.TXT");
  Put("A.TXT", "Honig\r\n");
  Put("B.TXT", "Honig\r\n");
  steps_.Add(nullptr, "\r");
  steps_.Add(nullptr, "e");
  steps_.Add(nullptr, "Met\r");
  steps_.Add([] { EXPECT_TRUE(ScreenShows("Auch in 1 \x9A""berschrift ersetzen (J/N)?")); }, "j");
  steps_.Add(
      [this] {
        // Another program writes B.TXT while the questions are asked.
        Put("B.TXT", "Honig, neu geschrieben\r\n");
        RememberStamp(Path("A.TXT"));
      },
      "a");
  steps_.Add(
      [] { EXPECT_TRUE(ScreenShows("B.TXT wurde anderswo ge\x84ndert! Trotzdem ersetzen (J/N)?")); },
      "n");
  // One replacement in A.TXT and one in the heading make two; B.TXT was declined and counts
  // neither as a text nor as a replacement.
  steps_.Add([] { EXPECT_TRUE(ScreenShows("2 Ersetzungen in 1 Text und 1 \x9A""berschrift")); },
             " ");
  steps_.Add(nullptr, "\x1B");
  ProjectReplace replace;
  Search(replace);
  EXPECT_EQ(Get("A.TXT"), "Met\r\n");
  EXPECT_EQ(Get("B.TXT"), "Honig, neu geschrieben\r\n") << "not written over";
  EXPECT_EQ(TopicHeading(AsTopic(ProjectTree->root->firstChild->data)), "Met im Sommer");
  EXPECT_TRUE(replace.HeadingsChanged()) << "the project is not saved now";
}

}  // namespace
