#include "common/host/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string_view>
#include <utility>

#include "common/host/cp437.h"
#include "common/host/dos_search.h"
#include "common/host/record_file.h"
#include "common/host/text_file.h"

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zw_files_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = std::string(tmpl) + "/";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
};

using Names = std::vector<std::string>;

TEST_F(FilesTest, OpenAndCreateFindAnExistingCaseVariant) {
  Put("kap1.txt", "alt");
  EXPECT_TRUE(FileExists(Path("KAP1.TXT")));
  EXPECT_EQ(FileSize(Path("Kap1.Txt")), 3);

  std::FILE* f = OpenFileRead(Path("KAP1.TXT"));
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  TextWriter w;
  ASSERT_TRUE(w.Create(Path("KAP1.TXT")));
  w.WriteLine("neu");
  ASSERT_TRUE(w.Close());
  EXPECT_EQ(Listing(), Names{"kap1.txt"});
  EXPECT_EQ(Get("kap1.txt"), "neu\r\n");

  // A name with no variant is created as written.
  ASSERT_TRUE(w.Create(Path("Neu.TXT")));
  ASSERT_TRUE(w.Close());
  EXPECT_EQ(Listing(), (Names{"Neu.TXT", "kap1.txt"}));

  EXPECT_EQ(OpenFileRead(Path("fehlt.txt")), nullptr);
  EXPECT_EQ(OpenFileRead(dir_), nullptr);  // a directory is not a file
  EXPECT_FALSE(FileExists(dir_));
  EXPECT_EQ(FileSize(Path("fehlt.txt")), -1);
}

// A name found in another letter case is opened for reading only when it is
// a regular file (or a link to one), whether its folder's listing is fresh
// or was read just after a change.
TEST_F(FilesTest, OpenReadsACaseVariantOnlyWhenItIsARegularFile) {
  Put("text.txt", "Text");
  ASSERT_EQ(symlink("text.txt", Path("link.txt").c_str()), 0);
  ASSERT_EQ(mkfifo(Path("rohr.txt").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(Path("ordner.txt").c_str(), 0755), 0);
  const struct {
    const char* name;
    bool opens;
  } cases[] = {{"TEXT.TXT", true}, {"LINK.TXT", true}, {"ROHR.TXT", false}, {"ORDNER.TXT", false}};
  for (bool settled : {false, true}) {
    if (settled) {
      const timeval past[2] = {{1000000000, 0}, {1000000000, 0}};
      ASSERT_EQ(utimes(dir_.c_str(), past), 0);
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) +
                   (settled ? " in a settled folder" : " just after a change"));
      std::FILE* f = OpenFileRead(Path(c.name));
      EXPECT_EQ(f != nullptr, c.opens);
      if (f != nullptr) std::fclose(f);
    }
  }
}

TEST_F(FilesTest, ResolvePathMatchesEachComponentWithoutCase) {
  std::filesystem::create_directories(Path("Texte/Briefe"));
  Put("Texte/Briefe/brief.txt", "");
  EXPECT_EQ(ResolvePath(Path("TEXTE/briefe/BRIEF.TXT")), Path("Texte/Briefe/brief.txt"));
  EXPECT_EQ(ResolvePath(Path("texte\\BRIEFE\\")), Path("Texte/Briefe/"));
  EXPECT_EQ(ResolvePath(Path("Texte//Briefe/BRIEF.TXT")), Path("Texte/Briefe/brief.txt"));
  Put("Texte/Briefe/BRIEF.TXT", "");  // exact spelling first, even before a "/"
  EXPECT_EQ(ResolvePath(Path("Texte/Briefe/brief.txt/")), Path("Texte/Briefe/brief.txt/"));
  std::filesystem::remove(Path("Texte/Briefe/BRIEF.TXT"));
  // Existing leading components are resolved, the rest kept as written.
  EXPECT_EQ(ResolvePath(Path("TEXTE/Neu/A.TXT")), Path("Texte/Neu/A.TXT"));
  EXPECT_TRUE(DirectoryExists(Path("TEXTE/BRIEFE")));

  // Exact spelling wins; otherwise the first variant in name order.
  Put("a.txt", "");
  Put("A.txt", "");
  Put("Ab.txt", "");
  Put("aB.txt", "");
  EXPECT_EQ(ResolvePath(Path("a.txt")), Path("a.txt"));
  EXPECT_EQ(ResolvePath(Path("A.txt")), Path("A.txt"));
  EXPECT_EQ(ResolvePath(Path("a.TXT")), Path("A.txt"));
  EXPECT_EQ(ResolvePath(Path("AB.TXT")), Path("Ab.txt"));

  // Relative paths resolve against the current directory.
  std::string old = CurrentDir();
  ASSERT_TRUE(ChangeDir(Path("TEXTE")));
  EXPECT_EQ(CurrentDir(), Path("Texte/"));
  EXPECT_EQ(ResolvePath("BRIEFE/Brief.TXT"), "Briefe/brief.txt");
  ASSERT_TRUE(ChangeDir(old));
}

// A large folder is read once and then looked up through an index of its
// names; every change made behind the file layer's back must still show at
// the next lookup, as a fresh read of the folder would show it.
TEST_F(FilesTest, LargeFolderLookupFollowsEveryChange) {
  std::filesystem::create_directory(Path("gross"));
  for (int i = 0; i < 300; ++i) Put("gross/t" + std::to_string(i) + ".txt", "");
  const std::string big = Path("gross/");
  EXPECT_EQ(ResolvePath(big + "NEU.TXT"), big + "NEU.TXT");
  Put("gross/neu.txt", "");
  EXPECT_EQ(ResolvePath(big + "NEU.TXT"), big + "neu.txt");
  Put("gross/Neu.txt", "");  // earlier in name order
  EXPECT_EQ(ResolvePath(big + "NEU.TXT"), big + "Neu.txt");
  std::filesystem::rename(Path("gross/Neu.txt"), Path("gross/nEU.TXT"));
  EXPECT_EQ(ResolvePath(big + "NEU.TXT"), big + "nEU.TXT");
  std::filesystem::rename(Path("gross/nEU.TXT"), Path("nEU.TXT"));  // moved out
  EXPECT_EQ(ResolvePath(big + "NEU.TXT"), big + "neu.txt");
  std::filesystem::remove(Path("gross/neu.txt"));
  EXPECT_EQ(ResolvePath(big + "NEU.TXT"), big + "NEU.TXT");
  std::filesystem::rename(Path("nEU.TXT"), Path("gross/nEU.TXT"));  // moved in
  EXPECT_EQ(ResolvePath(big + "NEU.TXT"), big + "nEU.TXT");

  // Creating through the file layer reuses the variant; a new name is
  // created as written and found under any spelling.
  TextWriter w;
  ASSERT_TRUE(w.Create(big + "neu.txt"));
  ASSERT_TRUE(w.Close());
  EXPECT_FALSE(std::filesystem::exists(Path("gross/neu.txt")));
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(w.Create(big + "K" + std::to_string(i) + ".TXT"));
    ASSERT_TRUE(w.Close());
  }
  EXPECT_EQ(ResolvePath(big + "k49.txt"), big + "K49.TXT");

  // The folder removed and made anew under the same name.
  std::filesystem::remove_all(Path("gross"));
  std::filesystem::create_directory(Path("gross"));
  for (int i = 0; i < 300; ++i) Put("gross/u" + std::to_string(i) + ".txt", "");
  EXPECT_EQ(ResolvePath(big + "NEU.TXT"), big + "NEU.TXT");
  EXPECT_EQ(ResolvePath(big + "K49.TXT"), big + "K49.TXT");
  EXPECT_EQ(ResolvePath(big + "U7.TXT"), big + "u7.txt");

  // Relative names follow the current directory, not the folder looked at
  // before under the same (empty) prefix.
  std::filesystem::create_directory(Path("zwei"));
  for (int i = 0; i < 300; ++i) Put("zwei/t" + std::to_string(i) + ".txt", "");
  std::string old = CurrentDir();
  ASSERT_TRUE(ChangeDir(big));
  EXPECT_EQ(ResolvePath("T7.TXT"), "T7.TXT");
  EXPECT_EQ(ResolvePath("U7.TXT"), "u7.txt");
  ASSERT_TRUE(ChangeDir(Path("zwei")));
  EXPECT_EQ(ResolvePath("T7.TXT"), "t7.txt");
  EXPECT_EQ(ResolvePath("U7.TXT"), "U7.TXT");
  ASSERT_TRUE(ChangeDir(old));
}

// Case-mismatched names cost one read of their folder, not one per name,
// as long as the folder does not change.
TEST_F(FilesTest, FolderIsReadOnceForManyMismatchedNames) {
  for (int i = 0; i < 200; ++i) Put("k" + std::to_string(i) + ".txt", "");
  const timeval past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimes(dir_.c_str(), past), 0);
  const long before = FolderReads();
  for (int i = 0; i < 200; ++i) {
    const std::string name = "K" + std::to_string(i) + ".TXT";
    ASSERT_EQ(ResolvePath(Path(name)), Path("k" + std::to_string(i) + ".txt"));
  }
  EXPECT_EQ(FolderReads() - before, 1);
  // A change by another program shows at once.
  Put("neu.txt", "");
  EXPECT_EQ(ResolvePath(Path("NEU.TXT")), Path("neu.txt"));
  // In a folder changed just now, the names found are taken while they are
  // there, without a read for each; one gone is looked for again.
  const long afterChange = FolderReads();
  for (int i = 0; i < 200; ++i) {
    const std::string name = "K" + std::to_string(i) + ".TXT";
    ASSERT_EQ(ResolvePath(Path(name)), Path("k" + std::to_string(i) + ".txt"));
  }
  EXPECT_EQ(FolderReads(), afterChange);
  std::filesystem::remove(Path("k7.txt"));
  EXPECT_EQ(ResolvePath(Path("K7.TXT")), Path("K7.TXT"));
}

// Once a folder's names are held, names in it are answered from them, the
// exact spelling first, without a read of the folder; a change made by
// another program still shows at the next lookup, even when the folder's
// time is set back afterwards.
TEST_F(FilesTest, HeldFolderAnswersLookupsAndChangesShowAtOnce) {
  for (int i = 0; i < 20; ++i) Put("k" + std::to_string(i) + ".txt", "");
  ASSERT_TRUE(std::filesystem::create_directory(Path("sub")));
  long past = 1000000000;
  auto setBack = [&] {
    const timeval times[2] = {{past, 0}, {past, 0}};
    ASSERT_EQ(utimes(dir_.c_str(), times), 0);
    past += 1000;
  };
  setBack();
  ASSERT_EQ(ResolvePath(Path("K0.TXT")), Path("k0.txt"));
  const long before = FolderReads();
  EXPECT_EQ(ResolvePath(Path("k5.txt")), Path("k5.txt"));
  EXPECT_EQ(ResolvePath(Path("K5.TXT")), Path("k5.txt"));
  EXPECT_EQ(ResolvePath(Path("K99.TXT")), Path("K99.TXT"));
  EXPECT_EQ(ResolvePath(Path("SUB")), Path("sub"));
  EXPECT_FALSE(FileExists(Path("SUB")));
  EXPECT_TRUE(FileExists(Path("K5.TXT")));
  EXPECT_EQ(FolderReads(), before);

  Put("K5.TXT", "");  // the exact spelling comes
  setBack();
  EXPECT_EQ(ResolvePath(Path("K5.TXT")), Path("K5.TXT"));
  Put("K6.txt", "");  // a spelling before k6.txt in name order
  setBack();
  EXPECT_EQ(ResolvePath(Path("K6.TXT")), Path("K6.txt"));
  std::filesystem::remove(Path("k7.txt"));
  setBack();
  EXPECT_EQ(ResolvePath(Path("K7.TXT")), Path("K7.TXT"));
  EXPECT_FALSE(FileExists(Path("K7.TXT")));
}

// Names are CP437 inside and UTF-8 on disk: what the programs create is
// found under its UTF-8 name, and what the disk holds comes back in CP437.
TEST_F(FilesTest, NamesGoToTheDiskInUtf8AndComeBackInCp437) {
  const std::string folder =
      "Gr\x81\xE1"
      "e Ordner/";
  ASSERT_TRUE(MakeDir(Path(folder)));
  TextWriter w;
  ASSERT_TRUE(w.Create(Path(folder + "\x9A"
                                     "bung.txt")));
  w.WriteLine("x");
  ASSERT_TRUE(w.Close());
  EXPECT_EQ(Get("Grüße Ordner/Übung.txt"), "x\r\n");

  // A name that is not UTF-8 or has a character CP437 lacks cannot be
  // shown or chosen: the search leaves it out.
  Put("Grüße Ordner/日本.txt", "");
  Put("Grüße Ordner/M\x84RZ.TXT", "");
  Put("Grüße Ordner/Maße ┌┐.txt", "");
  Names found;
  SearchRec rec;
  for (int s = FindFirst(Path(folder + "*.TXT"), 0, rec); s == kDosOk; s = FindNext(rec)) {
    found.push_back(rec.name);
  }
  EXPECT_EQ(found, (Names{"Ma\xE1"
                          "e \xDA\xBF.txt",
                          "\x9A"
                          "bung.txt"}));

  // The current folder comes back in CP437 and is found again.
  const std::string old = CurrentDir();
  ASSERT_TRUE(
      ChangeDir(Path("GR\x9A\xE1"
                     "E ordner")));
  EXPECT_EQ(CurrentDir(), Path(folder));
  EXPECT_EQ(CurrentHostDir(), Path("Grüße Ordner/"));
  EXPECT_TRUE(
      FileExists("\x9A"
                 "BUNG.TXT"));
  EXPECT_TRUE(ChangeDir(CurrentDir()));
  ASSERT_TRUE(ChangeDir(old));
}

// A name is looked up in UTF-8, then as the raw CP437 bytes earlier builds
// wrote, then without regard to case, umlauts included (names inside the
// data formats are upper case: ÜBUNG.TXT must find Übung.txt).
TEST_F(FilesTest, LookupFindsUmlautCaseAndOldCp437Names) {
  Put("Übung.txt", "");
  Put("übung.txt", "");
  Put("straße.txt", "");
  Put("M\x84RZ.TRE", "");  // märz upper-cased by an earlier build, in CP437 bytes
  Put("日本.txt", "");
  const struct {
    std::string lookup, disk;
  } cases[] = {
      {"\x9A"
       "bung.txt",
       "Übung.txt"},
      {"\x81"
       "bung.txt",
       "übung.txt"},
      {"\x9A"
       "BUNG.TXT",
       "Übung.txt"},  // the first in byte order
      {"STRA\xE1"
       "E.TXT",
       "straße.txt"},
      {"M\x84RZ.TRE", "M\x84RZ.TRE"},
      {"M\x8ERZ.TRE", "M\x84RZ.TRE"},
      {"m\x84rz.tre", "M\x84RZ.TRE"},
      {"日本.txt", "日本.txt"},  // a command-line argument keeps bytes without a code
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolvePath(Path(c.lookup)), Path(c.disk)) << c.disk;
    EXPECT_TRUE(FileExists(Path(c.lookup))) << c.disk;
    EXPECT_EQ(ResolvedName(Path(c.lookup)), HostTextToCp437(Path(c.disk))) << c.disk;
  }
  // ß has no capital, and a name without a CP437 spelling matches no other
  // case of it.
  EXPECT_FALSE(FileExists(Path("STRASSE.TXT")));
  Put("ÅÇ.txt", "");
  EXPECT_EQ(ResolvePath(Path("\x86\x87.TXT")), Path("ÅÇ.txt"));

  // Renaming a file to its own name gives it the spelling written, in UTF-8.
  ASSERT_TRUE(RenameFile(Path("m\x84rz.tre"), Path("M\x8ERZ.TRE")));
  EXPECT_TRUE(PathExists(Path("M\x8ERZ.TRE")));
  EXPECT_TRUE(std::filesystem::exists(Path("MÄRZ.TRE")));
  EXPECT_FALSE(std::filesystem::exists(Path("M\x84RZ.TRE")));

  // A folder listing for many creates finds names the same way.
  FolderListing listing(dir_);
  ASSERT_TRUE(listing.Listed());
  EXPECT_EQ(listing.PathFor("\x9A"
                            "BUNG.TXT"),
            Path("Übung.txt"));
  EXPECT_EQ(listing.PathFor("m\x84rz.TRE"), Path("MÄRZ.TRE"));
  EXPECT_EQ(listing.PathFor("\x94l.txt"), Path("öl.txt"));
  EXPECT_EQ(listing.PathFor("\x99L.TXT"), Path("öl.txt"));  // counts as present now
}

TEST(PathNames, BareFileName) {
  EXPECT_TRUE(IsBareFileName("KAP1.TXT"));
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "/x", "x\\"}) {
    EXPECT_FALSE(IsBareFileName(bad)) << bad;
  }
  EXPECT_EQ(NormalizePath("\\A\\B\\c.txt"), "/A/B/c.txt");
}

TEST_F(FilesTest, TextReaderLineEnds) {
  const std::string longLine(100000, 'x');
  const std::string boundary(256 * 1024 - 1, 'y');  // CR at the end of a buffer fill
  struct Case {
    const char* what;
    std::string bytes;
    Names lines;
  } cases[] = {
      {"crlf", "a\r\nb\r\n", {"a", "b"}},
      {"lf", "a\nb\n", {"a", "b"}},
      {"lone cr", "a\rb\r", {"a", "b"}},
      {"mixed and empty lines", "a\r\n\n\r\rb\n\r", {"a", "", "", "", "b", ""}},
      {"ctrl-z ends the file",
       "a\r\nb\x1A"
       "c\r\nd\r\n",
       {"a", "b"}},
      {"ctrl-z after a line end", "a\r\n\x1A", {"a"}},
      {"no final line end", "a\r\nlast", {"a", "last"}},
      {"empty file", "", {}},
      {"only ctrl-z", "\x1A", {}},
      {"long line", longLine + "\r\nz", {longLine, "z"}},
      {"crlf across a buffer fill", boundary + "\r\nz", {boundary, "z"}},
      {"cp437 bytes", "\x84\x94\x81\xE1\r\n", {"\x84\x94\x81\xE1"}},
  };
  for (const Case& c : cases) {
    Put("t.txt", c.bytes);
    TextReader r;
    ASSERT_TRUE(r.Open(Path("T.TXT"))) << c.what;
    Names got;
    std::string line;
    while (r.ReadLine(line, 1 << 20)) got.push_back(line);
    EXPECT_EQ(got, c.lines) << c.what;
    EXPECT_TRUE(r.AtEnd()) << c.what;
    EXPECT_FALSE(r.Error()) << c.what;
    EXPECT_TRUE(r.Close()) << c.what;
  }
  TextReader r;
  EXPECT_FALSE(r.Open(Path("fehlt.txt")));
  EXPECT_FALSE(r.IsOpen());
}

// What a Ctrl-Z hides: padding of more Ctrl-Z is nothing, any other byte
// behind it (in the same buffer fill or further on) is.
TEST_F(FilesTest, TextReaderTellsWhatStandsBehindCtrlZ) {
  const std::string padding(300000, '\x1A');  // beyond one buffer fill
  const struct {
    std::string bytes;
    bool hidden;
  } cases[] = {
      {"a\r\nb\r\n", false},
      {"a\r\n\x1A", false},
      {"a\x1A\x1A\x1A", false},
      {"a\r\n\x1A"
       "b=1\r\n",
       true},
      {"a\x1A" + padding, false},
      {"a\x1A" + padding + "b", true},
  };
  for (const auto& c : cases) {
    Put("t.txt", c.bytes);
    TextReader r;
    ASSERT_TRUE(r.Open(Path("t.txt")));
    std::string line;
    while (r.ReadLine(line, 255)) {
    }
    EXPECT_EQ(r.HiddenAfterCtrlZ(), c.hidden) << c.bytes.size() << " bytes";
    EXPECT_TRUE(r.AtEnd());
  }
}

TEST_F(FilesTest, TextReaderSplitsLongLinesAsTheEditorLoads) {
  const std::string big(300000, 'q');  // longer than one buffer fill
  struct Case {
    const char* what;
    std::string bytes;
    Names lines;
  } cases[] = {
      {"short lines stay whole", "ab\r\nc", {"ab", "c"}},
      {"exactly the limit keeps its line end", "abc\r\nd\r\n", {"abc", "d"}},
      {"longer lines continue on the next line", "abcdefg\r\nh", {"abc", "def", "g", "h"}},
      {"an empty line behind a full piece", "abc\r\n\r\nd", {"abc", "", "d"}},
      {"lone cr behind a full piece", "abc\rd", {"abc", "d"}},
      {"ctrl-z inside a long line",
       "abcde\x1A"
       "fg",
       {"abc", "de"}},
  };
  for (const Case& c : cases) {
    Put("t.txt", c.bytes);
    TextReader r;
    ASSERT_TRUE(r.Open(Path("t.txt"))) << c.what;
    Names got;
    std::string line;
    while (r.ReadLine(line, 3)) got.push_back(line);
    EXPECT_EQ(got, c.lines) << c.what;
    EXPECT_FALSE(r.Error()) << c.what;
  }
  Put("big.txt", big);
  TextReader r;
  ASSERT_TRUE(r.Open(Path("big.txt")));
  std::string line;
  std::size_t pieces = 0, total = 0;
  while (r.ReadLine(line, 255)) {
    ASSERT_LE(line.size(), 255u);
    ++pieces;
    total += line.size();
  }
  EXPECT_EQ(total, big.size());
  EXPECT_EQ(pieces, (big.size() + 254) / 255);
}

// A reader that passes over the lines without a "#" must still see every
// line with one, with the number it has when every line is read, whatever
// the line ends, the long lines and the buffer fills.
TEST_F(FilesTest, TextReaderSkipsLinesWithoutLosingTheirNumbers) {
  std::mt19937 random(4711);
  auto text = [&](std::size_t size, int marks, int longRuns) {
    const char pieces[] = {'a', 'b', ' ', '\r', '\n'};
    std::string s;
    while (s.size() < size) {
      if (random() % 1000 < static_cast<unsigned>(marks)) s += '#';
      if (random() % 1000 < static_cast<unsigned>(longRuns)) {
        s.append(250 + random() % 300, 'x');
      } else if (random() % 20 == 0) {
        s += "\r\n";
      } else {
        s += pieces[random() % 5];
      }
    }
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"short lines, few marks", text(300000, 2, 0)},
      {"short lines, many marks", text(40000, 200, 0)},
      {"long lines", text(100000, 5, 20)},
      {"no line ends", std::string(300000, 'y') + "#" + std::string(1000, 'y')},
      {"ctrl-z", text(5000, 50, 10) + "\x1A#\r\n"},
      {"cr at the end of a fill", std::string(256 * 1024 - 1, 'z') + "\r\n#"},
      {"empty", ""},
  };
  const auto findMark = [](std::string_view bytes) { return bytes.find('#'); };
  for (const Case& c : cases) {
    Put("t.txt", c.bytes);
    for (std::size_t maxLength : {3u, 64u, 255u}) {
      if (maxLength < 64 && c.bytes.size() > 100000) continue;  // slow, and no news
      std::vector<std::pair<std::size_t, std::string>> all, skipping;
      std::size_t lines = 0, counted = 0;
      std::string line;
      TextReader r;
      ASSERT_TRUE(r.Open(Path("t.txt")));
      while (r.ReadLine(line, maxLength)) {
        ++lines;
        if (line.find('#') != std::string::npos) all.emplace_back(lines, line);
      }
      ASSERT_TRUE(r.Open(Path("t.txt")));
      for (;;) {
        counted += r.SkipLines(maxLength, findMark);
        if (!r.ReadLine(line, maxLength)) break;
        ++counted;
        if (line.find('#') != std::string::npos) skipping.emplace_back(counted, line);
      }
      EXPECT_EQ(skipping, all) << c.what << " " << maxLength;
      EXPECT_EQ(counted, lines) << c.what << " " << maxLength;
      EXPECT_FALSE(r.Error());
    }
  }
}

TEST_F(FilesTest, TextReaderAtEndBeforeTheFirstRead) {
  Put("t.txt", "a");
  TextReader r;
  ASSERT_TRUE(r.Open(Path("t.txt")));
  EXPECT_FALSE(r.AtEnd());
  std::string line;
  EXPECT_TRUE(r.ReadLine(line, 255));
  EXPECT_EQ(line, "a");
  EXPECT_TRUE(r.AtEnd());
  EXPECT_FALSE(r.ReadLine(line, 255));
}

TEST_F(FilesTest, RecordFileReadsWholeRecordsOnly) {
  RecordFile out;
  ASSERT_TRUE(out.Create(Path("R.DAT"), 4));
  EXPECT_TRUE(out.Write("abcd"));
  EXPECT_TRUE(out.Write("efgh"));
  ASSERT_TRUE(out.Close());

  char rec[5] = {};
  RecordFile in;
  ASSERT_TRUE(in.OpenRead(Path("r.dat"), 4));
  ASSERT_TRUE(in.Read(rec));
  EXPECT_STREQ(rec, "abcd");
  EXPECT_FALSE(in.AtEnd());
  ASSERT_TRUE(in.Read(rec));
  EXPECT_STREQ(rec, "efgh");
  EXPECT_TRUE(in.AtEnd());
  EXPECT_FALSE(in.Read(rec));
  EXPECT_FALSE(in.Error());  // a clean end
  EXPECT_TRUE(in.Close());

  Put("R.DAT", "abcdef");  // one record and two bytes
  ASSERT_TRUE(in.OpenRead(Path("R.DAT"), 4));
  EXPECT_TRUE(in.Read(rec));
  EXPECT_FALSE(in.AtEnd());
  EXPECT_FALSE(in.Read(rec));
  EXPECT_TRUE(in.Error());
  in.Close();

  EXPECT_FALSE(in.OpenRead(Path("R.DAT"), 0));
  EXPECT_FALSE(in.OpenRead(Path("fehlt.dat"), 4));

  // A read that fails is no end of the file: the reading ends with an error.
  std::filesystem::create_symlink("/proc/self/mem", Path("FEHLER.DAT"));
  if (!in.OpenRead(Path("FEHLER.DAT"), 4)) GTEST_SKIP() << "no /proc/self/mem";
  EXPECT_TRUE(in.AtEnd());
  EXPECT_TRUE(in.Error());
  EXPECT_FALSE(in.Close());
}

TEST(Wildcards, DosRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "kap1.txt", true},
      {"*.*", "README", true},
      {"*.*", "a.b.c", true},
      {"*.*", ".profile", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.tre", "PROJEKT.TRE", true},
      {"*.TRE", "projekt.tre", true},
      {"*.tre", "projekt.trb", false},
      {"*.tre", "tre", false},
      {"*", "README", true},
      {"*", "kap1.txt", false},  // no dot: names without extension only
      {"*", ".", true},
      {"KAP?.TXT", "kap1.txt", true},
      {"KAP?.TXT", "kap.txt", true},  // "?" at the end of a part matches nothing
      {"KAP?.TXT", "kap12.txt", false},
      {"K?P.TXT", "kp.txt", false},  // but one character within a part
      {"KAP*.*", "kapitel.doc", true},
      {"KAP*.*", "kopf.doc", false},
      {"*.T?", "a.t", true},
      {"*.T?", "a.tx", true},
      {"*.T?", "a.txt", false},
      {"NAME.", "name", true},
      {"NAME.", "name.txt", false},
      {"A*Z.TXT", "abcz.txt", true},
      {"A*Z.TXT", "abc.txt", false},
      {"kap1.txt", "KAP1.TXT", true},
      {"", "x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

TEST(DosTime, PacksAndUnpacks) {
  const DosDateTime dt{2024, 3, 15, 13, 45, 30};
  EXPECT_EQ(PackDosTime(dt), 0x586F6DAFu);
  DosDateTime back = UnpackDosTime(0x586F6DAFu);
  EXPECT_EQ(back.year, 2024);
  EXPECT_EQ(back.month, 3);
  EXPECT_EQ(back.day, 15);
  EXPECT_EQ(back.hour, 13);
  EXPECT_EQ(back.minute, 45);
  EXPECT_EQ(back.second, 30);
  // Odd seconds lose their last bit; dates outside 1980..2107 are pinned.
  EXPECT_EQ(PackDosTime({2024, 3, 15, 13, 45, 31}), 0x586F6DAFu);
  EXPECT_EQ(PackDosTime({1970, 1, 1, 0, 0, 0}), PackDosTime({1980, 1, 1, 0, 0, 0}));
  EXPECT_EQ(PackDosTime({1980, 1, 1, 0, 0, 0}), 0x00210000u);
  EXPECT_EQ(PackDosTime({2200, 1, 1, 0, 0, 0}), PackDosTime({2107, 12, 31, 23, 59, 58}));

  std::tm tm{};
  tm.tm_year = 124;
  tm.tm_mon = 2;
  tm.tm_mday = 15;
  tm.tm_hour = 13;
  tm.tm_min = 45;
  tm.tm_sec = 30;
  tm.tm_isdst = -1;
  EXPECT_EQ(PackDosTimeFromUnix(std::mktime(&tm)), 0x586F6DAFu);
}

std::vector<std::pair<std::string, uint8_t>> Search(const std::string& pattern, uint8_t mask) {
  std::vector<std::pair<std::string, uint8_t>> found;
  SearchRec rec;
  for (int rc = FindFirst(pattern, mask, rec); rc == kDosOk; rc = FindNext(rec)) {
    found.emplace_back(rec.name, rec.attr);
  }
  return found;
}

TEST_F(FilesTest, FindFirstAttributesAndOrder) {
  using Found = std::vector<std::pair<std::string, uint8_t>>;
  Put("b.txt", "12345");
  Put("A.TXT", "");
  Put(".hidden", "");
  std::filesystem::create_directory(Path("sub"));
  std::filesystem::create_directory(Path(".git"));
  ASSERT_EQ(symlink("nirgends", Path("dangling.txt").c_str()), 0);
  ASSERT_EQ(symlink("sub", Path("link").c_str()), 0);
  const uint8_t A = kAttrArchive, D = kAttrDirectory, H = kAttrHidden;

  EXPECT_EQ(Search(dir_ + "*.*", 0), (Found{{"A.TXT", A}, {"b.txt", A}}));
  EXPECT_EQ(Search(dir_ + "*.*", D),
            (Found{{".", D}, {"..", D}, {"A.TXT", A}, {"b.txt", A}, {"link", D}, {"sub", D}}));
  EXPECT_EQ(Search(dir_ + "*.*", kAttrAnyFile), (Found{{".", D},
                                                       {"..", D},
                                                       {".git", D | H},
                                                       {".hidden", A | H},
                                                       {"A.TXT", A},
                                                       {"b.txt", A},
                                                       {"link", D},
                                                       {"sub", D}}));
  EXPECT_EQ(Search(dir_ + "*.*", H), (Found{{".hidden", A | H}, {"A.TXT", A}, {"b.txt", A}}));
  EXPECT_EQ(Search(dir_ + "B.TXT", 0), (Found{{"b.txt", A}}));

  if (geteuid() != 0) {  // root may write everything
    chmod(Path("b.txt").c_str(), 0444);
    EXPECT_EQ(Search(dir_ + "b.txt", 0), (Found{{"b.txt", A | kAttrReadOnly}}));
  }

  // Size and modification time.
  std::tm tm{};
  tm.tm_year = 124;
  tm.tm_mon = 2;
  tm.tm_mday = 15;
  tm.tm_hour = 13;
  tm.tm_min = 45;
  tm.tm_sec = 30;
  tm.tm_isdst = -1;
  timeval tv[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
  ASSERT_EQ(utimes(Path("b.txt").c_str(), tv), 0);
  SearchRec rec;
  ASSERT_EQ(FindFirst(dir_ + "b.*", 0, rec), kDosOk);
  EXPECT_EQ(rec.size, 5u);
  EXPECT_EQ(rec.time, 0x586F6DAFu);

  // A copy of the search state continues on its own.
  ASSERT_EQ(FindFirst(dir_ + "*.*", 0, rec), kDosOk);
  SearchRec ahead = rec;
  EXPECT_EQ(FindNext(ahead), kDosOk);
  EXPECT_EQ(ahead.name, "b.txt");
  EXPECT_EQ(rec.name, "A.TXT");
  EXPECT_EQ(FindNext(rec), kDosOk);
  EXPECT_EQ(rec.name, "b.txt");
  EXPECT_EQ(FindNext(rec), kDosNoMoreFiles);
  EXPECT_EQ(FindNext(ahead), kDosNoMoreFiles);

  EXPECT_EQ(FindFirst(dir_ + "*.doc", kAttrAnyFile, rec), kDosNoMoreFiles);
  EXPECT_EQ(FindFirst(dir_ + "fehlt/*.*", kAttrAnyFile, rec), kDosPathNotFound);
  EXPECT_EQ(FindFirst(dir_ + "b.txt/*.*", kAttrAnyFile, rec), kDosPathNotFound);
  EXPECT_EQ(Search(dir_ + "SUB\\*.*", D), (Found{{".", D}, {"..", D}}));
}

TEST(FindFirstRoot, HasNoDotEntries) {
  for (const auto& [name, attr] : Search("/*.*", kAttrAnyFile)) {
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
  }
  EXPECT_FALSE(Search("/*.*", kAttrDirectory).empty());
}

TEST_F(FilesTest, RenameReplaceAndDelete) {
  Put("a.txt", "A");
  Put("b.txt", "B");
  EXPECT_FALSE(RenameFile(Path("A.TXT"), Path("B.TXT")));  // target exists
  EXPECT_FALSE(RenameFile(Path("a.txt"), Path("b.txt")));
  EXPECT_EQ(Get("a.txt"), "A");
  EXPECT_EQ(Get("b.txt"), "B");

  EXPECT_TRUE(RenameFile(Path("A.TXT"), Path("c.txt")));
  EXPECT_EQ(Listing(), (Names{"b.txt", "c.txt"}));
  EXPECT_FALSE(RenameFile(Path("a.txt"), Path("d.txt")));  // source missing

  // A pure case change renames.
  EXPECT_TRUE(RenameFile(Path("c.txt"), Path("C.TXT")));
  EXPECT_EQ(Listing(), (Names{"C.TXT", "b.txt"}));
  EXPECT_TRUE(RenameFile(Path("C.TXT"), Path("C.TXT")));
  EXPECT_EQ(Get("C.TXT"), "A");

  EXPECT_TRUE(ReplaceFile(Path("c.txt"), Path("B.TXT")));  // replaces b.txt
  EXPECT_EQ(Listing(), Names{"b.txt"});
  EXPECT_EQ(Get("b.txt"), "A");

  EXPECT_TRUE(DeleteFile(Path("B.TXT")));
  EXPECT_FALSE(DeleteFile(Path("B.TXT")));
  EXPECT_TRUE(Listing().empty());
}

TEST_F(FilesTest, Directories) {
  EXPECT_TRUE(MakeDir(Path("Neu")));
  EXPECT_FALSE(MakeDir(Path("NEU")));  // a case variant exists
  EXPECT_TRUE(DirectoryExists(Path("neu/")));
  EXPECT_FALSE(DirectoryExists(Path("fehlt")));
  EXPECT_FALSE(IsSymbolicLink(Path("neu")));
  ASSERT_EQ(symlink("Neu", Path("zeiger").c_str()), 0);
  EXPECT_TRUE(IsSymbolicLink(Path("ZEIGER/")));
  EXPECT_TRUE(RemoveDir(Path("NEU")));
  EXPECT_FALSE(DirectoryExists(Path("Neu")));
  EXPECT_FALSE(ChangeDir(Path("Neu")));

  std::string old = CurrentDir();
  ASSERT_TRUE(ChangeDir("/"));
  EXPECT_EQ(CurrentDir(), "/");
  ASSERT_TRUE(ChangeDir(old));
}

}  // namespace
