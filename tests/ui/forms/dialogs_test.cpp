/*
 * Drives the folder tree and file list dialogs, the fields that open them and the message box on a
 * headless screen, mostly against real folders under /tmp. DialogsTest builds its folders anew for
 * each test and points PathTreeRoot at them. A dialog call returns only after its keys, so a test
 * first queues keys with HeadlessPushKeys or registers WhenIdle steps, which check the screen
 * while the dialog waits and then supply their keys. Afterwards the test compares the result and
 * often the screen and the heap. PathTreeRoot, HeapReserve and the foreign folder outlive a call,
 * so they must be set or reset between tests.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/host/dos_search.h"
#include "common/host/files.h"
#include "common/host/folder_tree.h"
#include "common/host/heap.h"
#include "tests/ui/forms/forms_test_support.h"

namespace {

using namespace keys;
namespace fs = std::filesystem;

// The two attributes must differ, since AttrIs tells the highlighted columns from the plain ones
// by them.
constexpr uint8_t kAttr = 0x30, kSelected = 0x4F;

// Sets a file's modification time to a local date and time.
void SetLocalTime(const fs::path& p, int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  // A tm counts years from 1900 and months from 0: 7 March 1992 becomes 92, 2, 7.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  // Lets mktime find out whether summer time applies on that date; a fixed 0 would shift summer
  // dates by an hour.
  tm.tm_isdst = -1;
  // The first entry is the access time, the second the modification time that the file list shows;
  // both get the same value.
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = std::mktime(&tm);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

void WriteBytes(const fs::path& p, std::size_t n) {
  std::ofstream(p, std::ios::binary) << std::string(n, 'x');
}

// Has 41 characters. Behind the six tree characters of its level that makes 47, more than the 43
// columns of a dialog line, so the screen must cut it while the path keeps it whole.
constexpr char kLongName[] = "Projektordner mit einem sehr langen Namen";

// A small folder tree:
//   .versteckt/  NAME1234.EXT/  alpha/{<kLongName>/, eins/, zwei/}  beta/
// plus a folder whose path is too long for a path field, a symbolic link to
// alpha, a link loop in alpha/zwei and plain files, which the tree leaves out.
class DialogsTest : public FormsTest {
 protected:
  fs::path root;

  // The base class comes first here and last in TearDown, so the folders exist only within its
  // setup.
  void SetUp() override {
    FormsTest::SetUp();
    char pattern[] = "/tmp/zw_dialogs_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    for (std::string d : {".versteckt", "NAME1234.EXT", "alpha/eins", "alpha/zwei", "beta"})
      fs::create_directories(root / d);
    fs::create_directories(root / "alpha" / kLongName);
    // The name alone is short enough for the file system, but the path has 22 + 1 + 240 = 263
    // characters, above the 255 that EditPath is given below.
    fs::create_directories(root / std::string(240, 'x'));
    fs::create_directory_symlink(root / "alpha", root / "link");
    // The target is read from the folder holding the link, so it leads from alpha/zwei back to
    // root; a scan that followed it would go round in circles.
    fs::create_directory_symlink("../..", root / "alpha" / "zwei" / "schleife");
    WriteBytes(root / "brief.txt", 512);
    SetLocalTime(root / "brief.txt", 1992, 3, 7, 9, 5);
    WriteBytes(root / "anhang.doc", 0);
    SetLocalTime(root / "anhang.doc", 2005, 12, 31, 23, 59);
    WriteBytes(root / ".geheim.txt", 3);
    // None of these fits a file name field: a base of eleven letters, two dots, an extension of
    // four letters, a blank at the end. The file list must leave them out.
    for (const char* cut : {"projekt2024.tre", "a.b.txt", "kapitel.text", "entwurf.tx "})
      WriteBytes(root / cut, 1);
    PathTreeRoot = root.string();
  }
  void TearDown() override {
    // The foreign folder is kept outside the fixture and would otherwise still hold for the next
    // test.
    SetForeignFolderForTests("");
    fs::remove_all(root);
    FormsTest::TearDown();
  }

  // Collects the entries in the order the scan reports them. The sink keeps returning true, so the
  // scan must run to its end and report success.
  std::vector<DirEntry> Scan() const {
    std::vector<DirEntry> entries;
    EXPECT_TRUE(ScanDirectoryTree(root.string(), [&](const DirEntry& e) {
      entries.push_back(e);
      return true;
    }));
    return entries;
  }
};

TEST_F(DialogsTest, ScanDrawsTheTreeInNameOrderWithWholeNames) {
  // Names sort by their bytes, so capitals come before small letters: NAME1234.EXT before alpha.
  // Some literals below are split because a hex escape takes in every hex digit that follows: the
  // "a" of alpha, "e" of eins and "b" of beta would become part of it.
  const std::string r = root.string();
  struct {
    std::string line, path;
  } expected[] = {
      {"\xC3\xC4\xC4.versteckt", r + "/.versteckt"},
      {"\xC3\xC4\xC4NAME1234.EXT", r + "/NAME1234.EXT"},
      {"\xC3\xC4\xC4"
       "alpha",
       r + "/alpha"},
      {"\xB3  \xC3\xC4\xC4" + std::string(kLongName), r + "/alpha/" + kLongName},
      {"\xB3  \xC3\xC4\xC4"
       "eins",
       r + "/alpha/eins"},
      {"\xB3  \xC0\xC4\xC4zwei", r + "/alpha/zwei"},
      {"\xC0\xC4\xC4"
       "beta",
       r + "/beta"},
  };
  std::vector<DirEntry> entries = Scan();
  // Stops here on a wrong count, since the loop indexes expected by the entries found.
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].glyphs + entries[i].name, expected[i].line) << i;
    EXPECT_EQ(entries[i].path, expected[i].path) << i;
  }

  // A folder on another file system is listed but not entered.
  SetForeignFolderForTests(r + "/alpha");
  entries = Scan();
  // The three folders below alpha are gone, which leaves four of the seven.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[2].path, r + "/alpha");
  EXPECT_EQ(entries[3].path, r + "/beta");
}

TEST_F(DialogsTest, DeepTreesKeepFortyGlyphsAndTheSinkCanStop) {
  fs::path deep = root / "beta";
  // Gives a chain of 30 folders, each the only child of its parent, so each line has the corner of
  // a last child and only blanks to its left.
  for (int i = 0; i < 30; ++i) deep /= "d";
  fs::create_directories(deep);
  std::vector<DirEntry> entries;
  ScanDirectoryTree((root / "beta").string(), [&](const DirEntry& e) {
    entries.push_back(e);
    return true;
  });
  ASSERT_EQ(entries.size(), 30u);
  EXPECT_EQ(entries[0].glyphs, "\xC0\xC4\xC4");
  EXPECT_EQ(entries[1].glyphs, "   \xC0\xC4\xC4");
  // A line at index i has 3 * i blanks and then three characters. Index 13 would need 39 + 3 = 42,
  // so only the corner still fits into 40; index 29 would need 87 blanks and keeps 40.
  EXPECT_EQ(entries[13].glyphs, std::string(39, ' ') + "\xC0");
  EXPECT_EQ(entries[29].glyphs, std::string(40, ' '));
  EXPECT_EQ(entries[29].path, deep.string());

  int seen = 0;
  // The sink says true, true, false. The scan must not call it again after the false, and must
  // return false itself.
  EXPECT_FALSE(ScanDirectoryTree(root.string(), [&](const DirEntry&) { return ++seen < 3; }));
  EXPECT_EQ(seen, 3);
}

TEST_F(DialogsTest, PathTreeDialogShowsTheTreeAndReturnsTheChoice) {
  // Window 47 x 17 centred: columns 17-63, rows 5-21; lines from column 19.
  const std::string r = root.string();
  // The highlight starts on the root in row 6, so four times Down leads to the long name in row
  // 10.
  WhenIdle(
      [&] {
        // The reserve is 0 only while the dialog is open; the check after the call expects the
        // default again.
        EXPECT_EQ(HeapReserve, 0);
        // The title is centred in the frame: (47 - 11) / 2 = 18 columns on either side.
        EXPECT_EQ(Text(5, 17, 63).substr(18, 11), " Pfad-Baum ");
        EXPECT_EQ(Text(6, 19, 61), PadRight(r, 43));
        // Only the text is highlighted, not the rest of the line: a root of 22 characters covers
        // columns 19 to 40.
        EXPECT_TRUE(AttrIs(6, 19, 18 + static_cast<int>(r.size()), kSelected));
        EXPECT_TRUE(AttrIs(6, 19 + static_cast<int>(r.size()), 61, kAttr));
        EXPECT_EQ(Text(7, 19, 61), PadRight("\xC3\xC4\xC4.versteckt", 43));
        // Six of the 43 columns go to the tree characters, which leaves 37 for the name.
        EXPECT_EQ(Text(10, 19, 61), "\xB3  \xC3\xC4\xC4" + std::string(kLongName).substr(0, 37));
        EXPECT_EQ(Text(13, 19, 61), PadRight("\xC0\xC4\xC4"
                                             "beta",
                                             43));
        EXPECT_EQ(Text(14, 19, 61), std::string(43, ' '));
        EXPECT_TRUE(AttrIs(7, 19, 61, kAttr));
      },
      Down + Down + Down + Down);
  WhenIdle(
      [] {
        // The highlighted long name is cut at the width like the plain one.
        EXPECT_TRUE(AttrIs(10, 19, 24, kAttr));
        // The highlight begins behind the tree characters in columns 19 to 24.
        EXPECT_TRUE(AttrIs(10, 25, 61, kSelected));
        EXPECT_EQ(PeekChar(62, 10), ' ');
      },
      Up);
  WhenIdle(
      [] {
        EXPECT_TRUE(AttrIs(9, 19, 21, kAttr));
        // Three tree characters fill columns 19 to 21, then the five letters of alpha are
        // highlighted.
        EXPECT_TRUE(AttrIs(9, 22, 26, kSelected));
        EXPECT_TRUE(AttrIs(9, 27, 61, kAttr));
        EXPECT_TRUE(AttrIs(6, 19, 61, kAttr));
      },
      Enter);
  // Kept to check that the dialog puts back what it covered.
  const std::string before = Screen();
  std::string path = "vorher";
  PathTreeDialog(path, kAttr, kSelected);
  EXPECT_EQ(path, r + "/alpha/");
  EXPECT_EQ(HeapReserve, kDefaultHeapReserve);
  EXPECT_EQ(Screen(), before);
  EXPECT_EQ(HeapInUse(), 0u) << "the list is released";

  // Without a Down the highlight is still on the root, so Enter returns the root with a slash
  // added.
  HeadlessPushKeys(Enter);
  PathTreeDialog(path, kAttr, kSelected);
  EXPECT_EQ(path, r + "/") << "the root";

  // A key that neither moves nor confirms closes the dialog with an empty path, although Down had
  // already chosen a folder.
  for (const std::string& k : {Esc, F1, std::string("a")}) {
    HeadlessPushKeys(Down + k);
    PathTreeDialog(path, kAttr, kSelected);
    EXPECT_EQ(path, "") << "key " << k;
  }
}

TEST_F(DialogsTest, PathTreeDialogStartsInTheHomeFolder) {
  const char* saved = std::getenv("HOME");
  const std::string home = (root / "alpha").string();
  setenv("HOME", (home + "/").c_str(), 1);
  // With an empty PathTreeRoot the dialog falls back on HOME. The slash at the end of HOME must
  // neither show in the first line nor appear twice in the result.
  PathTreeRoot.clear();
  // Down goes to the first folder below alpha, which is the long name, because its capital P sorts
  // before eins and zwei.
  WhenIdle([&] { EXPECT_EQ(TrimRight(Text(6, 19, 61)), home); }, Down + Enter);
  std::string path;
  PathTreeDialog(path, kAttr, kSelected);
  EXPECT_EQ(path, home + "/" + kLongName + "/");
  if (saved != nullptr) setenv("HOME", saved, 1);
}

TEST_F(DialogsTest, AKeyPressedDuringTheScanShowsThePartFoundSoFar) {
  // Enough entries in the first folder that the scan polls the keyboard
  // before it gets further.
  for (std::size_t i = 0; i < kFolderWalkPollEntries; ++i)
    WriteBytes(root / ".versteckt" / ("f" + std::to_string(i)), 0);
  HeadlessPushKeys("x");  // taken by the scan, not by the list
  WhenIdle(
      [] {
        EXPECT_EQ(Text(7, 19, 61), PadRight("\xC3\xC4\xC4.versteckt", 43));
        // The scan stopped inside .versteckt, so none of the later folders is listed.
        EXPECT_EQ(Text(8, 19, 61), std::string(43, ' '));
      },
      Down + Enter);
  std::string path;
  PathTreeDialog(path, kAttr, kSelected);
  // This also shows who took the "x": left to the list it would have closed the dialog with an
  // empty path.
  EXPECT_EQ(path, root.string() + "/.versteckt/");
  EXPECT_EQ(HeapInUse(), 0u);
}

// A name fits with a base of one to eight characters, at most one dot and up to three characters
// behind it. A blank within the name is allowed, one at the end is not, and an empty extension as
// in "ROMAN." is fine.
TEST(FileNameFieldTest, OnlyNamesAFieldHoldsWhole) {
  struct {
    const char* name;
    bool fits;
  } cases[] = {
      {"BRIEF.TXT", true},
      {"kapitel1.txt", true},
      {"A", true},
      {"ROMAN.", true},
      {"m\x81ll.tre", true},
      {"a b.txt", true},
      {"projekt2024.tre", false},
      {"kapitel.text", false},
      {"a.b.txt", false},
      {".tre", false},
      {"entwurf.tx ", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FitsFileNameField(c.name), c.fits) << c.name;
}

// Folder and file names are UTF-8 on disk and CP437 on the screen and in
// the paths the dialogs return; names the programs could not spell are left
// out (a folder with everything below it).
TEST_F(DialogsTest, NamesWithUmlautsAreShownAndReturnedInCp437) {
  const std::string r = root.string();
  const fs::path folder = root / "beta" / "Grüße Ordner";
  fs::create_directories(folder / "Unter");
  // The byte FF never occurs in UTF-8, so this folder has no CP437 name, and its child innen must
  // disappear with it.
  fs::create_directories(root / "beta" /
                         "\xFF"
                         "alt" /
                         "innen");
  fs::create_directories(root / "beta" / "日本");
  WriteBytes(folder / "Übung.txt", 5);
  // A lone byte 81 is not UTF-8 either. It would be a valid letter in CP437, so the name must be
  // dropped rather than passed on unconverted.
  WriteBytes(folder /
                 "\x81"
                 "alt.txt",
             1);
  WriteBytes(folder / "日本.txt", 1);

  std::vector<DirEntry> entries;
  ScanDirectoryTree(r + "/beta", [&](const DirEntry& e) {
    entries.push_back(e);
    return true;
  });
  // Only the folder with umlauts and its child Unter remain.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name,
            "Gr\x81\xE1"
            "e Ordner");
  EXPECT_EQ(entries[0].path, r + "/beta/Gr\x81\xE1"
                                 "e Ordner");
  EXPECT_EQ(entries[1].path, r + "/beta/Gr\x81\xE1"
                                 "e Ordner/Unter");

  PathTreeRoot = r + "/beta";
  HeadlessPushKeys(Down + Enter);
  std::string path;
  PathTreeDialog(path, kAttr, kSelected);
  EXPECT_EQ(path, r + "/beta/Gr\x81\xE1"
                      "e Ordner/");

  WhenIdle(
      [] {
        EXPECT_EQ(Text(6, 19, 27),
                  "\x9A"
                  "bung.txt");
        EXPECT_EQ(Text(7, 19, 61), std::string(43, ' '));
      },
      Enter);
  std::string name;
  // The path comes from the dialog above in CP437, so it must be turned back into UTF-8 to find
  // the folder on disk.
  FileListDialog(name, path, "*.*", kAttr, kSelected);
  EXPECT_EQ(name,
            "\x9A"
            "bung.txt");
}

// A line has twelve columns for the name, ten for the size, " Bytes ", the time, a blank and the
// date: 12 + 10 + 7 + 5 + 1 + 8 = 43, the width of a dialog line. Longer names are cut at twelve;
// the largest size, 4294967295, fills its ten columns and touches the name.
TEST_F(DialogsTest, FileListLineFormat) {
  struct {
    const char* name;
    uint32_t size;
    DosDateTime t;
    std::string line;
  } cases[] = {
      {"BRIEF.TXT", 512, {1992, 3, 7, 9, 5, 0}, "BRIEF.TXT          512 Bytes 09.05 07:03:92"},
      {"A", 0, {2000, 1, 1, 0, 0, 0}, "A                    0 Bytes 00.00 01:01:00"},
      {"KAPITEL1.TXT",
       4294967295u,
       {2005, 12, 31, 23, 59, 58},
       "KAPITEL1.TXT4294967295 Bytes 23.59 31:12:05"},
      {"ein-langer-name.txt",
       7,
       {1980, 10, 2, 12, 30, 0},
       "ein-langer-n         7 Bytes 12.30 02:10:80"},
      {"m\x81ller.txt",  // names come from the directory search in CP437
       1,
       {2024, 2, 29, 8, 0, 0},
       "m\x81ller.txt           1 Bytes 08.00 29:02:24"},
  };
  for (const auto& c : cases) {
    FileEntry e;
    e.name = c.name;
    e.size = c.size;
    // The packed DOS form starts at 1980 and keeps seconds in steps of two; the line shows no
    // seconds.
    e.time = PackDosTime(c.t);
    std::string line = FileListLine(e);
    EXPECT_EQ(line.size(), kFileLineWidth);
    EXPECT_EQ(line, c.line);
  }
}

TEST_F(DialogsTest, FileListDialogListsPlainFilesOnly) {
  WhenIdle(
      [] {
        EXPECT_EQ(HeapReserve, 0);
        EXPECT_EQ(Text(5, 17, 63).substr(17, 13), " Datei-Liste ");
        EXPECT_EQ(Text(6, 19, 61), "anhang.doc           0 Bytes 23.59 31:12:05");
        // Unlike in the folder tree, the highlight covers the whole line.
        EXPECT_TRUE(AttrIs(6, 19, 61, kSelected));
        EXPECT_EQ(Text(7, 19, 61), "brief.txt          512 Bytes 09.05 07:03:92");
        EXPECT_TRUE(AttrIs(7, 19, 61, kAttr));
        // Folders, .geheim.txt and the names too long for a field are left out, so two lines
        // remain.
        EXPECT_EQ(Text(8, 19, 61), std::string(43, ' '));
      },
      Down + Enter);
  std::string name;
  FileListDialog(name, root.string() + "/", "*.*", kAttr, kSelected);
  EXPECT_EQ(name, "brief.txt");
  EXPECT_EQ(HeapReserve, kDefaultHeapReserve);

  HeadlessPushKeys(Esc);
  FileListDialog(name, root.string() + "/", "*.TXT", kAttr, kSelected);
  EXPECT_EQ(name, "");

  // Nothing matches: the dialog returns at once without reading a key.
  name = "vorher";
  FileListDialog(name, root.string() + "/", "*.xyz", kAttr, kSelected);
  EXPECT_EQ(name, "");
  EXPECT_EQ(HeapInUse(), 0u);
}

TEST_F(DialogsTest, F1InPathAndFileNameFieldsOpensTheDialogs) {
  KeyCode key = 0;
  std::string path = "ALT";
  // F1, choose alpha, the field shows the choice and editing goes on.
  HeadlessPushKeys(F1 + Down + Down + Down + Enter);
  // This step runs once the queued keys are used up, when the dialog has closed and the field
  // waits again. Its Down then ends the editing, which key reports.
  WhenIdle([&] { EXPECT_EQ(TrimRight(Text(2, 2, 51)), root.string() + "/alpha/"); }, Down);
  EditPath(path, 2, 2, 50, 255, 0x0F, kAttr, kSelected, key);
  EXPECT_EQ(path, root.string() + "/alpha/");
  EXPECT_EQ(key, KeyDown);

  path = "ALT";
  // Esc makes the dialog return an empty path, which the field must not take over; the Enter then
  // ends the editing.
  HeadlessPushKeys(F1 + Esc + Enter);
  EditPath(path, 2, 2, 50, 255, 0x0F, kAttr, kSelected, key);
  EXPECT_EQ(path, "ALT") << "no choice keeps the field";

  std::string name = "ALT.TXT";
  // The first Enter takes the highlighted first file, the second ends the field. The pattern
  // leaves out anhang.doc, so brief.txt comes first.
  HeadlessPushKeys(F1 + Enter + Enter);
  EditFileName(name, 2, 2, 0x0F, kAttr, kSelected, root.string() + "/", "*.txt", key);
  EXPECT_EQ(name, "brief.txt");
  EXPECT_EQ(key, KeyEnter);
}

TEST_F(FormsTest, MessageBoxOfSixtyCharacters) {
  // Two blanks and two frame columns are added to the text: 60 + 4 = 64. On 80 columns that leaves
  // (80 - 64) / 2 = 8 on either side.
  const std::string text(60, 'M');
  // Width 64, centred: columns 9-72, rows 12-14.
  WhenIdle(
      [&] {
        EXPECT_EQ(Text(12, 9, 72), "\xC9" + std::string(62, '\xCD') + "\xBB");
        EXPECT_EQ(Text(13, 9, 72), "\xBA " + text + " \xBA");
        EXPECT_EQ(Text(14, 9, 72), "\xC8" + std::string(62, '\xCD') + "\xBC");
        EXPECT_TRUE(AttrIs(12, 9, 72, 0x4F));
        EXPECT_TRUE(AttrIs(13, 9, 72, 0x4F));
        EXPECT_EQ(PeekChar(8, 13), ' ');
        EXPECT_EQ(PeekChar(73, 13), ' ');
      },
      "x");
  const std::string before = Screen();
  MessageBox(text, 0x4F);
  EXPECT_EQ(Screen(), before);
  // The key that closes the box must be used up, or the next input would receive it.
  EXPECT_EQ(HeadlessPendingKeys(), 0u);
}

}  // namespace
