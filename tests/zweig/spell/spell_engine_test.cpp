// The spelling's parts below the screens: the words of a line, the forms
// passed over, the dictionary with the project's own words, the parts of
// Markdown left out, the word list file, and the unknown words of a text
// compared with what hunspell finds in it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/host/cp437.h"
#include "common/host/files.h"
#include "common/host/text_file.h"
#include "tests/support/file_faults.h"
#include "tests/support/headless_session.h"
#include "tests/support/test_project.h"
#include "zweig/spell/markdown_mask.h"
#include "zweig/spell/project_words.h"
#include "zweig/spell/spell_checker.h"
#include "zweig/spell/spell_words.h"
#include "zweig/spell/unknown_words.h"

namespace {

// Test texts are written in UTF-8 here and used as the programs hold them.
std::string Cp(const std::string& utf8) {
  // In the code page an umlaut or ß is one byte, so lengths and columns count characters: "Größe"
  // has length 5 here, but 7 in UTF-8.
  return Utf8ToCp437(utf8);
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  for (const LineWord& w : LineWords(line)) {
    out.emplace_back(WordText(line, w));
    // The mark makes the point visible in the expected lists, where it is kept apart from the word
    // itself.
    if (w.pointBehind) out.back() += "|.";
  }
  return out;
}

struct WordsCase {
  const char* line;  // UTF-8
  std::vector<std::string> words;
};

TEST(SpellWordsTest, LinesSplitIntoWordsAsAWriterReadsThem) {
  // A hyphen inside a word or a single one at its end belongs to it; one in front, or two in a
  // row, does not. An apostrophe splits, digits count as letters. In "z.B." the first point is
  // followed by a letter at once and is not marked; three points mark the word once.
  const WordsCase cases[] = {
      {"Die Größe der Straße.", {"Die", "Größe", "der", "Straße|."}},
      {"Honig-Glas und Wörter- und Satzlehre",
       {"Honig-Glas", "und", "Wörter-", "und", "Satzlehre"}},
      {"Ein Strich -- kein Wort-- und -Anfang", {"Ein", "Strich", "kein", "Wort", "und", "Anfang"}},
      {"z.B. usw. Ende...", {"z.B|.", "usw|.", "Ende|."}},
      {"geht's \"Zitat\" (Klammer) [eckig]", {"geht", "s", "Zitat", "Klammer", "eckig"}},
      {"A4 3D 2024 Paul2", {"A4", "3D", "2024", "Paul2"}},
      {"  ", {}},
  };
  for (const WordsCase& c : cases) {
    std::vector<std::string> expected;
    for (const std::string& w : c.words) expected.push_back(Cp(w));
    EXPECT_EQ(Words(Cp(c.line)), expected) << c.line;
  }
  // Columns are the line's, from 1.
  const std::vector<LineWord> words = LineWords(Cp("ab  Größe"));
  // "ab" takes columns 1 and 2 and the blanks 3 and 4.
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[1].column, 5u);
  EXPECT_EQ(words[1].length, 5u);
}

TEST(SpellWordsTest, DigitsAndShortCapitalsArePassedOver) {
  // One digit anywhere is enough. Without digits the word must be all capitals and have at most
  // five: "NASAA" is passed over, "NASAAA" is checked. "EU-Land" has small letters and is checked
  // as well.
  const std::pair<const char*, bool> cases[] = {
      {"A4", true},      {"3D", true},   {"KGB", true},    {"NASAA", true},    {"ÄÖÜ", true},
      {"NASAAA", false}, {"Kgb", false}, {"Honig", false}, {"EU-Land", false}, {"X", true},
  };
  for (const auto& [word, ignored] : cases) EXPECT_EQ(IgnoredByForm(Cp(word)), ignored) << word;
}

class SpellCheckerTest : public ::testing::Test {
 protected:
  // The checker is loaded anew for each test, so words added in one do not reach the next. If the
  // dictionary is not there, the failed ASSERT keeps the test body from running.
  void SetUp() override { ASSERT_EQ(checker_.Load(kDefaultDictionary), DictionaryLoad::Loaded); }
  bool Accepts(const std::string& utf8, bool point = false) {
    return checker_.Accepts(Cp(utf8), point);
  }
  SpellChecker checker_;
};

TEST_F(SpellCheckerTest, TheGermanDictionaryJudgesWordsGivenInTheCodePage) {
  // One wrong part spoils a word with a hyphen, as in "Bienen-Volkk". "TESTTT" has six capitals,
  // one too many to be passed over by its form, so the dictionary decides. "Schiffahrt" and
  // "Strasse" are refused as spellings other than the dictionary's.
  const std::pair<const char*, bool> cases[] = {
      {"Größe", true},       {"Grösse", false},       {"Straße", true},   {"Strasse", false},
      {"Honig-Glas", true},  {"Bienen-Volkk", false}, {"Wörter-", true},  {"Schifffahrt", true},
      {"Schiffahrt", false}, {"Testt", false},        {"über", true},     {"ÜBER", true},
      {"KGB", true},         {"TESTTT", false},       {"Kapitel3", true}, {"NABU-Gruppe", true},
      {"Kapitel-3", true},   {"Honig-Vorat", false},
  };
  for (const auto& [word, known] : cases) EXPECT_EQ(Accepts(word), known) << word;
  // An abbreviation is known with its point.
  EXPECT_TRUE(Accepts("usw", true));
  EXPECT_FALSE(Accepts("usw", false));
  // The point helps known abbreviations only; it does not excuse a misspelt word at the end of a
  // sentence.
  EXPECT_FALSE(Accepts("Testt", true));
}

TEST_F(SpellCheckerTest, ProjectWordsSkippedWordsAndHeadingsAreAccepted) {
  EXPECT_FALSE(Accepts("Kunigunde"));
  // The word is refused before and accepted after the call, so it is the list and not the
  // dictionary that makes it known. An entry with a capital also covers the word in all capitals.
  checker_.ProjectWords().Add(Cp("Kunigunde"));
  EXPECT_TRUE(Accepts("Kunigunde"));
  EXPECT_TRUE(Accepts("KUNIGUNDE"));
  EXPECT_FALSE(Accepts("kunigunde"));  // a name keeps its capital

  checker_.SkippedWords().Add(Cp("wabenbau"));  // a small word counts with a capital too
  EXPECT_TRUE(Accepts("wabenbau"));
  EXPECT_TRUE(Accepts("Wabenbau"));

  checker_.HeadingWords().Add(Cp("Bienenvolkk"));
  EXPECT_FALSE(Accepts("Bienenvolkk"));
  // Heading words can be collected at any time, but they are accepted only while this switch is
  // on.
  checker_.headingsCount = true;
  EXPECT_TRUE(Accepts("Bienenvolkk"));
}

TEST_F(SpellCheckerTest, SuggestionsComeInTheCodePage) {
  // The 5 is the highest number of suggestions. The misspelt word must not come back among them,
  // since replacing it by itself would change nothing.
  const std::vector<std::string> s = checker_.Suggestions(Cp("Grösse"), 5);
  ASSERT_FALSE(s.empty());
  EXPECT_LE(s.size(), 5u);
  EXPECT_NE(std::find(s.begin(), s.end(), Cp("Größe")), s.end());
  for (const std::string& w : s) EXPECT_NE(w, Cp("Grösse"));
}

TEST(SpellDictionaryTest, AMissingDictionaryIsToldWithItsPackage) {
  SpellChecker checker;
  EXPECT_EQ(checker.Load("xx_XX"), DictionaryLoad::Missing);
  EXPECT_FALSE(checker.Loaded());
  EXPECT_EQ(checker.Load("/nirgends/de_DE"), DictionaryLoad::Missing);
  const std::string message = DictionaryMessage(DictionaryLoad::Missing, kDefaultDictionary);
  EXPECT_NE(message.find("hunspell-de-de"), std::string::npos);
  EXPECT_LE(message.size(), 76u);  // fits a message box

  // Files that are no dictionary are refused without harm.
  ScratchFolder folder("zw_dict");
  // The files are written with bare names and loaded through the folder's path: ScratchFolder
  // makes its folder the current one.
  std::ofstream("kaputt.aff") << "SET UTF-8\nPFX A Y 1\nPFX A 0 x . \xff\xfe\n";
  std::ofstream("kaputt.dic") << "nicht eine Zahl\n";
  const std::string path = (folder.Path() / "kaputt").string();
  // How the library takes these files is left open: they may load or be refused, but must not be
  // reported as missing, and after a refusal nothing may count as loaded.
  const DictionaryLoad load = checker.Load(path);
  EXPECT_NE(load, DictionaryLoad::Missing);
  if (load == DictionaryLoad::Unreadable) {
    EXPECT_FALSE(checker.Loaded());
  }
  // A word count that the file cannot hold is refused before the library
  // makes room for that many words.
  std::ofstream("gross.aff") << "SET UTF-8\n";
  // The first line of a .dic file is its word count. Five million words cannot stand in a file of
  // 13 bytes, so the count is compared with the size first.
  std::ofstream("gross.dic") << "5000000\nWort\n";
  EXPECT_EQ(checker.Load((folder.Path() / "gross").string()), DictionaryLoad::Unreadable);
  std::ofstream("klein.aff") << "SET UTF-8\n";
  // Here count and words agree. The same checker loads this after the refusals, which shows that a
  // failed load does not block the next one.
  std::ofstream("klein.dic") << "2\nWort\nHaus\n";
  EXPECT_EQ(checker.Load((folder.Path() / "klein").string()), DictionaryLoad::Loaded);
  EXPECT_TRUE(checker.Accepts("Haus", false));
}

struct MaskCase {
  const char* what;
  std::vector<std::string> lines;
  std::vector<std::string> words;  // the words left, all lines in order
};

TEST(MarkdownMaskTest, CodeAndLinkTargetsAreLeftOut) {
  // Indented code is measured from the text of the list item: behind "- " the text starts after 2
  // columns, so 2 blanks continue the item and 6 begin code. An ampersand sequence is left out
  // only if it is a real reference, so "&nix" and "&#xZ;" keep their letters.
  const MaskCase cases[] = {
      {"code span", {"Der Befehl `Hniog mahcen` geht"}, {"Der", "Befehl", "geht"}},
      {"double backticks", {"a ``x ` y`` b"}, {"a", "b"}},
      {"unclosed backtick", {"ein `Wort"}, {"ein", "Wort"}},
      {"link target",
       {"Siehe [die Seite](http://bienen.example/Honnig) hier"},
       {"Siehe", "die", "Seite", "hier"}},
      {"image", {"![Bild](bild_abc.png)"}, {"Bild"}},
      {"reference", {"[Quelle]: https://example.org/xyz"}, {"Quelle"}},
      {"autolink and tag",
       {"Mail <post@imker.example> und <span class=\"rot\">Wort</span>"},
       {"Mail", "und", "Wort"}},
      {"bare address", {"Unter www.imker-xyz.example finden"}, {"Unter", "finden"}},
      {"character references",
       {"Salz&amp;Pfeffer &copy; &#8212; &#x2014;&nbsp;Ende & mehr &nix &#xZ;"},
       {"Salz", "Pfeffer", "Ende", "mehr", "nix", "xZ"}},
      {"fenced block",
       {"Vorher", "```cpp", "int zahl = falsch;", "```", "Nachher"},
       {"Vorher", "Nachher"}},
      {"tilde fence with backticks inside", {"~~~", "```", "Kode", "~~~", "Text"}, {"Text"}},
      {"indented code after a blank line",
       {"Absatz", "", "    Kode hier", "Text"},
       {"Absatz", "Text"}},
      {"indented line inside a paragraph", {"Absatz", "    weiter"}, {"Absatz", "weiter"}},
      {"a loose list item's second paragraph",
       {"- Punkt", "", "  Fortsetzung", "", "1. Zahl", "", "   weiter"},
       {"Punkt", "Fortsetzung", "Zahl", "weiter"}},
      {"code in a list item: four columns past its text",
       {"- Punkt", "", "      Kode", "", "  Text"},
       {"Punkt", "Text"}},
      {"nested items",
       {"- a", "  - innen", "", "    tiefer", "", "Ende"},
       {"a", "innen", "tiefer", "Ende"}},
      {"a fence in a list item ends with it",
       {"- Punkt", "  ```", "  Kode", "Text nach der Liste"},
       {"Punkt", "Text", "nach", "der", "Liste"}},
      {"code after the list has ended",
       {"- Punkt", "", "Absatz", "", "    Kode"},
       {"Punkt", "Absatz"}},
      {"an item whose text is code", {"-     Kode", "Text"}, {"Text"}},
      {"a lazy line", {"- Punkt", "faul weiter"}, {"Punkt", "faul", "weiter"}},
      {"a break is no item", {"* * *", "", "    Kode"}, {}},
  };
  for (const MaskCase& c : cases) {
    // One mask for each case, because it carries state from line to line: an open fence, the list
    // it is in, whether a paragraph is running. The lines must be passed in order.
    MarkdownMask mask;
    std::vector<std::string> left;
    for (const std::string& original : c.lines) {
      std::string line = original;
      mask.Apply(line);
      // What is left out is overwritten in place, never removed, so the columns of the words that
      // remain are still those of the original line.
      ASSERT_EQ(line.size(), original.size()) << c.what;
      for (const LineWord& w : LineWords(line)) left.emplace_back(WordText(line, w));
    }
    EXPECT_EQ(left, c.words) << c.what;
  }
}

TEST(ProjectWordsTest, TheWordListIsAFileOfOneWordALine) {
  ScratchFolder folder("zw_words");
  // Only the file name is put into upper case; the directory is kept as given.
  EXPECT_EQ(ProjectWordsPath("dir/imkerei"), "dir/IMKEREI.ZWW");
  ProjectWordFile file = ReadProjectWords("IMKEREI");
  // A missing list counts as readable and empty, so that the first word can be added to a project
  // that has none.
  EXPECT_TRUE(file.readable);
  EXPECT_TRUE(file.words.empty());

  ASSERT_TRUE(AddProjectWord("IMKEREI", Cp("Kunigunde")));
  ASSERT_TRUE(AddProjectWord("IMKEREI", Cp("Ärgerwabe")));
  ASSERT_TRUE(AddProjectWord("IMKEREI", Cp("Bienenhaus")));
  // A word already in the list is a success, but it is not written a second time.
  ASSERT_TRUE(AddProjectWord("IMKEREI", Cp("Kunigunde")));
  // The file is sorted by bytes: Ä is 0x8E in the code page and comes after all ASCII letters. The
  // order shown to the user, checked in the last test, is a different one.
  EXPECT_EQ(testproject::ReadBytes("IMKEREI.ZWW"),
            "Bienenhaus\r\nKunigunde\r\n" + Cp("Ärgerwabe") + "\r\n");

  // Words another program added are kept; blanks and empty lines go.
  testproject::WriteBytes("IMKEREI.ZWW", "  Zarge \r\n\r\nBienenhaus\n");
  // Adding reads the file again before writing, which is why "Zarge" survives; the rewritten list
  // is sorted and holds "Bienenhaus" once.
  ASSERT_TRUE(AddProjectWord("IMKEREI", "Drohnenbrut"));
  EXPECT_EQ(ReadProjectWords("IMKEREI").words,
            (std::vector<std::string>{"Bienenhaus", "Drohnenbrut", "Zarge"}));
}

TEST(ProjectWordsTest, AListThatCannotBeReadWholeIsNeverWrittenOver) {
  ScratchFolder folder("zw_words");
  const std::string longLine(300, 'x');
  testproject::WriteBytes("P.ZWW", "Wort\r\n" + longLine + "\r\n");
  EXPECT_FALSE(ReadProjectWords("P").readable);
  // Adding rewrites the whole list, so one that was read in part would lose the rest. An
  // unreadable list must therefore refuse new words.
  EXPECT_FALSE(AddProjectWord("P", "Neu"));
  EXPECT_EQ(testproject::ReadBytes("P.ZWW"), "Wort\r\n" + longLine + "\r\n");

  std::filesystem::create_directory("Q.ZWW");
  EXPECT_FALSE(ReadProjectWords("Q").readable);
  EXPECT_FALSE(AddProjectWord("Q", "Neu"));

  // A full disk leaves the old list whole.
  testproject::WriteBytes("R.ZWW", "Alt\r\n");
  {
    // The new list would have 10 bytes, "Alt" and "Neu" with their line ends. The limit ends with
    // the block, before the old list is read back.
    FileSizeLimit limit(4);
    EXPECT_FALSE(AddProjectWord("R", "Neu"));
  }
  EXPECT_EQ(testproject::ReadBytes("R.ZWW"), "Alt\r\n");
}

// The words hunspell -l reports for a UTF-8 text, as the spelling names
// them (a point at the end is no part of a word, nor is a dash in front).
std::set<std::string> HunspellUnknown(const std::string& utf8) {
  ScratchFolder folder("zw_hunspell");
  testproject::WriteBytes("text.txt", utf8);
  std::string out;
  // The option -l prints only the unknown words, one a line. The command names the file without a
  // path, as the scratch folder is the current one. If hunspell is not installed, the output is
  // empty and the caller's ASSERT reports it.
  FILE* pipe = popen("hunspell -l -d de_DE -i utf-8 text.txt", "r");
  if (pipe == nullptr) return {};
  char buffer[4096];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  std::set<std::string> words;
  std::istringstream lines(out);
  for (std::string w; std::getline(lines, w);) {
    while (!w.empty() && w.back() == '.') w.pop_back();
    while (!w.empty() && w.front() == '-') w.erase(0, 1);
    // Nothing is left of a line that was only points or hyphens; it is skipped. The set also
    // merges words reported more than once.
    if (!w.empty()) words.insert(Cp(w));
  }
  return words;
}

TEST(UnknownWordsTest, TheProjectListIsWhatHunspellFindsLessThePassedOver) {
  // Misspellings among right words: umlauts, ß, compounds with a hyphen,
  // a word of the project's list, capitals and digits passed over.
  const std::string text =
      "Die Königinn legt im Frühjar ihre Eier in die Zellen der Waben.\n"
      "Der Imker öffnet den Stock und prüft die Brut, die Grösse der Völker\n"
      "und den Honig-Vorat; Bienen-Wachs ist kostbar. Kunigunde, die Imkerin,\n"
      "schleudert den Honig im Sommer. Die Strasse zum Bienenhaus ist weit.\n"
      "Das Flugloch bleibt offen, die Drohnen fliegen aus. Die Schiffahrt ruht.\n"
      "Ein Volk der Rasse Carnica im Jahr 2024, die NABU-Gruppe und der BUND,\n"
      "die Arbeiterinen sammeln Nektar und Pollenn, dreimal Pollenn.\n";
  // The two sides read the same text in different encodings, hunspell in UTF-8 and the collector
  // in the code page; Cp brings the results together.
  std::set<std::string> expected = HunspellUnknown(text);
  ASSERT_FALSE(expected.empty()) << "hunspell did not run";
  // What the rules pass over: the word list, short capitals, digits.
  for (const char* passed : {"Kunigunde", "BUND", "NABU-Gruppe"}) expected.erase(Cp(passed));

  SpellChecker checker;
  ASSERT_EQ(checker.Load(kDefaultDictionary), DictionaryLoad::Loaded);
  // Matches the "Kunigunde" taken out of the expected set above; the other two are passed over by
  // the checker's own rules.
  checker.ProjectWords().Add("Kunigunde");
  UnknownWordCollector collector(checker, false);
  ScratchFolder folder("zw_unknown");
  testproject::WriteBytes("KAP1.TXT", Cp(text));
  TextReader reader;
  ASSERT_TRUE(reader.Open("KAP1.TXT"));
  ASSERT_TRUE(collector.AddText(nullptr, "KAP1.TXT", reader));
  std::set<std::string> found;
  for (const UnknownWord& w : collector.Words()) found.insert(w.word);
  // Equality works both ways: a word the collector misses fails the test, and so does one it
  // reports beyond hunspell's.
  EXPECT_EQ(found, expected);
  for (const char* wrong :
       {"Königinn", "Frühjar", "Grösse", "Honig-Vorat", "Strasse", "Schiffahrt", "Arbeiterinen"}) {
    // These are checked by name too, so that they have to be found whatever hunspell's own list
    // says.
    EXPECT_EQ(found.count(Cp(wrong)), 1u) << wrong;
  }
}

TEST(UnknownWordsTest, EachWordIsCountedWithItsFirstPlace) {
  SpellChecker checker;
  ASSERT_EQ(checker.Load(kDefaultDictionary), DictionaryLoad::Loaded);
  UnknownWordCollector collector(checker, true);
  const TreeNode* topic = reinterpret_cast<const TreeNode*>(&checker);
  // The heading goes in before the text, so the first place of "Königinn" is the heading: no file
  // name, and column 5 behind "Die ".
  collector.AddHeading(topic, Cp("Die Königinn"));
  ScratchFolder folder("zw_unknown");
  testproject::WriteBytes("A.TXT",
                          Cp("Eine Königinn\r\n`Kniginn` und Pollenn\r\nPollenn, Pollenn"));
  TextReader reader;
  ASSERT_TRUE(reader.Open("A.TXT"));
  ASSERT_TRUE(collector.AddText(topic, "A.TXT", reader));
  const std::vector<UnknownWord> words = collector.Words();
  ASSERT_EQ(words.size(), 2u);  // the code span is Markdown code
  EXPECT_EQ(words[0].word, Cp("Königinn"));
  EXPECT_EQ(words[0].count, 2u);
  EXPECT_TRUE(words[0].first.fileName.empty());  // first in the heading
  EXPECT_EQ(words[0].first.column, 5u);
  EXPECT_EQ(words[1].word, "Pollenn");
  EXPECT_EQ(words[1].count, 3u);
  EXPECT_EQ(words[1].first.fileName, "A.TXT");
  EXPECT_EQ(words[1].first.line, 2u);
  // The code span is left out but keeps its 9 columns: a blank, "und" and another blank follow, so
  // the word starts at 15.
  EXPECT_EQ(words[1].first.column, 15u);
}

TEST(UnknownWordsTest, TheListIsInTheOrderOfItsLetters) {
  // An umlaut sorts as its base letter and case does not count: "ärger" comes before "Bar", and
  // "Öse" before "Ostern" because e comes before t. By bytes, both umlauts would come after
  // "Zebra".
  const std::vector<std::string> sorted = {Cp("ärger"), "Bar", Cp("Öse"), Cp("Ostern"), "Zebra"};
  std::vector<std::string> shuffled = {"Zebra", Cp("Ostern"), "Bar", Cp("Öse"), Cp("ärger")};
  std::sort(shuffled.begin(), shuffled.end(), SpellListBefore);
  EXPECT_EQ(shuffled, sorted);
}

}  // namespace
