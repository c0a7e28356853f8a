#include "tools/zwcheck/zwcheck.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/project/topic_record.h"
#include "tests/support/plain_output.h"

namespace {

namespace fs = std::filesystem;

// Packs each level as a 16-bit value, low byte first: {1, -1} becomes 01 00 FF FF. Negative levels
// are possible on purpose, to build damaged files.
std::string Levels(const std::vector<int>& levels) {
  std::string out;
  for (int level : levels) {
    const auto v = static_cast<uint16_t>(static_cast<int16_t>(level));
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  }
  return out;
}

// Joins the raw memory of one TopicRecord per (heading, file) pair. Both strings are stored as
// given, so umlauts must be passed as CP437 bytes. An empty file name makes a topic without a
// text.
std::string Records(const std::vector<std::pair<std::string, std::string>>& topics) {
  std::string out;
  for (const auto& [heading, file] : topics) {
    TopicRecord record = NewTopicRecord(heading);
    SetTopicFileName(record, file);
    out.append(reinterpret_cast<const char*>(&record), sizeof record);
  }
  return out;
}

TEST(TextScanTest, LinesBytesAndCtrlZ) {
  struct Case {
    std::vector<std::string> pieces;
    uint64_t lines, longLines, badBytes, hiddenBytes;
  };
  const std::string line255(255, 'a');
  const std::vector<Case> cases = {
      {{"a\r", "\nb\r\n"}, 2, 0, 0, 0},                              // CR LF split between pieces
      {{"a\rb\nc"}, 3, 0, 0, 0},                                     // lone CR, lone LF, no end
      {{line255 + "\r\n" + line255 + "b\r\n"}, 2, 1, 0, 0},          // 255 is fine, 256 is not
      {{"\tTab\fSeite\x1B\r\n", std::string(1, '\0')}, 2, 0, 1, 0},  // NUL is not
      {{"\x15 3, \x14 2 \x01\x07\x10\x1F\r\n"}, 1, 0, 0, 0},         // glyphs are characters
      {{"Ende\r\n\x1A\x1A\x1A"}, 1, 0, 0, 0},                        // Ctrl-Z padding is fine
      {{"Ende\x1A", "mehr\r\n"}, 1, 0, 0, 6},                        // text behind Ctrl-Z is not
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    zwcheck::TextScan scan;
    for (const std::string& piece : cases[i].pieces) scan.Feed(piece);
    scan.Finish();
    EXPECT_EQ(std::tie(scan.lines, scan.longLines, scan.badBytes, scan.hiddenBytes),
              std::tie(cases[i].lines, cases[i].longLines, cases[i].badBytes, cases[i].hiddenBytes))
        << "case " << i;
  }
}

class ZwCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char templ[] = "/tmp/zw_zwcheck_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = std::string(templ) + "/";
  }
  void TearDown() override { fs::remove_all(dir); }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir + name, std::ios::binary) << bytes;
  }
  // Runs the built program in folder; stdout and stderr (UTF-8) in CP437.
  // With a prefix, the program runs through it (another user).
  static std::string Run(const std::string& folder, const std::string& args, int& status,
                         const std::string& prefix = "") {
    const std::string command = "cd '" + folder + "' && " + prefix + "'" ZW_BIN_DIR "/zwcheck' " +
                                args + " </dev/null 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int raw = pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return PipeOutputAsCp437(out);
  }

  std::string dir;
};

// The name on the command line is UTF-8 and the files on disk are named in
// UTF-8; the findings name them in CP437, as every message (a terminal
// shows them in UTF-8 again). A file whose name is not UTF-8 is not listed.
TEST_F(ZwCheckTest, NamesWithUmlautsOnTheCommandLineAndOnDisk) {
  // 9Ah is Ü in CP437. The literal is split because the B after it would otherwise be read as
  // another hex digit. The record thus says ÜBUNG.TXT and must match übung.txt on disk, despite
  // the other encoding and case.
  Write("MÄRZ.TRE", Records({{"Eins",
                              "\x9A"
                              "BUNG.TXT"}}));
  Write("MÄRZ.TIN", Levels({1}));
  Write("übung.txt", "Text\r\n");
  Write("Übrig.txt", "abc");
  Write(
      "\xFF"
      "alt.txt",
      "x");
  int status = 0;
  EXPECT_EQ(Run(dir, "märz", status),
            "Problem: \x9A"
            "brig.txt (3 Bytes) geh\x94rt zu keinem Begriff\n"
            "Sicherung: keine (M\x8ERZ.TRB und M\x8ERZ.TIB fehlen)\n"
            "Ergebnis: 1 Problem; 1 Begriff, 1 Text gepr\x81"
            "ft\n");
  EXPECT_EQ(status, 1);
}

TEST_F(ZwCheckTest, OneLineForEachKindOfProblem) {
  Write("P.TRE", Records({{"Gut", "GUT.TXT"},
                          {"Fehlt", "FEHLT.TXT"},
                          {"Pfad", "..\\X.TXT"},
                          {"Doppelt", "gut.txt"},
                          {"Lang", "LANG.TXT"},
                          {"Roh", "ROH.TXT"},
                          {"R\x94hre", "PIPE.DOC"}}) +
                     std::string(100, 'x'));
  Write("P.TIN", Levels({1, 1, 2, 2, 4, 1}));
  Write("GUT.TXT", "Hallo Welt\r\n");
  Write("LANG.TXT", std::string(300, 'a') + "\r\nb\r\n");
  Write("ROH.TXT", std::string("ab\0c\r\n\x1B\r\nEnde\x1A", 14) + "versteckt");
  Write("ALT.TXT", "alt\r\n");
  Write("ALT.DOC", "auch alt\r\n");
  Write("ANDERS.DAT", "kein Text\r\n");
  ASSERT_EQ(mkfifo((dir + "PIPE.DOC").c_str(), 0600), 0);
  Write("P.TRB", Records({{"x", ""}}));

  int status = 0;
  EXPECT_EQ(Run(dir, "P", status),
            "Problem: Begriff 2 \"Fehlt\": Datei FEHLT.TXT fehlt\n"
            "Problem: Begriff 3 \"Pfad\": \"..\\X.TXT\" ist kein reiner Datei-Name\n"
            "Problem: Begriff 4 \"Doppelt\": gut.txt geh\x94rt schon zu Begriff 1\n"
            "Problem: P.TIN: Eintrag 5 springt von Ebene 2 auf Ebene 4\n"
            "Problem: LANG.TXT: 1 Zeile l\x84nger als 255 Zeichen (zuerst Zeile 1 mit 300 "
            "Zeichen)\n"
            "Problem: ROH.TXT: 1 unzul\x84ssiges Byte (zuerst 00h in Zeile 1, Spalte 3)\n"
            "Problem: ROH.TXT: Ctrl-Z in Zeile 3 beendet den Text, 9 Bytes danach werden nicht "
            "gelesen\n"
            "Problem: Begriff 7 \"R\x94hre\": PIPE.DOC ist keine lesbare Datei\n"
            "Problem: P.TRE: der letzte Satz ist unvollst\x84ndig (100 von 185 Bytes)\n"
            "Problem: P.TRE hat 7 S\x84tze, P.TIN 6 Ebenen\n"
            "Problem: ALT.DOC (10 Bytes) geh\x94rt zu keinem Begriff\n"
            "Problem: ALT.TXT (5 Bytes) geh\x94rt zu keinem Begriff\n"
            "Problem: Sicherung unvollst\x84ndig: P.TIB fehlt\n"
            "Ergebnis: 13 Probleme; 7 Begriffe, 3 Texte gepr\x81"
            "ft\n");
  EXPECT_EQ(status, 1);
}

TEST_F(ZwCheckTest, ImpossibleLevelsAndTheStateOfTheBackups) {
  Write("P.TRE", Records({{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}}));
  // Entry 5 would be a jump as well, but gets no line of its own because reading ends at the -1.
  // It still counts in the 5 levels compared with 4 records.
  Write("P.TIN", Levels({2, 0, 1, -1, 5}));
  Write("P.TRB", Records({{"A", ""}}));
  Write("P.TIB", Levels({1}));
  // The backup holds the state before the last save: older than the project.
  fs::last_write_time(dir + "P.TRB", fs::last_write_time(dir + "P.TRE") - std::chrono::hours(1));
  fs::last_write_time(dir + "P.TIB", fs::last_write_time(dir + "P.TIN") - std::chrono::hours(1));

  int status = 0;
  EXPECT_EQ(Run(dir, "p", status),
            "Problem: P.TIN: Eintrag 1 hat die Ebene 2, der erste muss Ebene 1 haben\n"
            "Problem: P.TIN: Eintrag 2 hat die Ebene 0, so l\x84\xE1t sich das Projekt nicht "
            "laden\n"
            "Problem: P.TIN: Eintrag 4 hat die Ebene -1, was danach folgt, wird nicht gelesen\n"
            "Problem: P.TRE hat 4 S\x84tze, P.TIN 5 Ebenen\n"
            "Sicherung: P.TRB und P.TIB, 1 Begriff, \x84lter als das Projekt\n"
            "Ergebnis: 4 Probleme; 4 Begriffe, 0 Texte gepr\x81"
            "ft\n");
  EXPECT_EQ(status, 1);
}

// Projects of one folder find their texts there: a text another project
// links too is told (sharing may be meant) and is no problem; a text only
// another project links is no stray file.
TEST_F(ZwCheckTest, TextsOtherProjectsOfTheFolderLink) {
  Write("P.TRE", Records({{"Vorwort", "VORWORT.TXT"}, {"A", "a.txt"}}));
  Write("P.TIN", Levels({1, 1}));
  Write("IMKEREI.TRE", Records({{"Vorwort", "VORWORT.TXT"}, {"Anhang", "ANHANG.TXT"}}));
  Write("IMKEREI.TIN", Levels({1, 2}));
  Write("garten.tre", Records({{"A", "A.TXT"}, {"Vorwort", "vorwort.txt"}}));
  Write("garten.tin", Levels({1, 1}));
  for (const char* text : {"VORWORT.TXT", "A.TXT", "ANHANG.TXT"}) Write(text, "Text\r\n");

  int status = -1;
  EXPECT_EQ(Run(dir, "p", status),
            "Hinweis: A.TXT geh\x94rt auch zum Projekt GARTEN\n"
            "Hinweis: VORWORT.TXT geh\x94rt auch zu den Projekten GARTEN und IMKEREI\n"
            "Sicherung: keine (P.TRB und P.TIB fehlen)\n"
            "Ergebnis: keine Probleme; 2 Begriffe, 2 Texte gepr\x81"
            "ft\n");
  EXPECT_EQ(status, 0);
}

// A folder whose names cannot be read: its files open by their names, but
// what needs the list (stray texts, other projects) cannot be checked.
TEST_F(ZwCheckTest, FolderThatCannotBeListedIsAProblem) {
  Write("P.TRE", Records({{"Gut", "GUT.TXT"}}));
  Write("P.TIN", Levels({1}));
  Write("GUT.TXT", "Hallo\r\n");
  Write("ALT.TXT", "alt\r\n");
  // Others may pass through the folder but not read it; root reads every
  // folder, so the program runs as nobody then.
  ASSERT_EQ(chmod(dir.c_str(), 0711), 0);
  std::string prefix;
  if (geteuid() == 0) {
    if (std::system("setpriv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
    prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  int status = -1;
  EXPECT_EQ(Run(dir, "P", status, prefix),
            "Problem: Verzeichnis " + dir +
                " l\x84\xE1t sich nicht lesen, Texte ohne Begriff und andere Projekte nicht "
                "gepr\x81"
                "ft\n"
                "Sicherung: keine (P.TRB und P.TIB fehlen)\n"
                "Ergebnis: 1 Problem; 1 Begriff, 1 Text gepr\x81"
                "ft\n");
  EXPECT_EQ(status, 1);
}

// The check holds what it reads within the heap budget (ZWEIG_HEAP): a
// project the heap cannot take (no program could load it) is not read,
// and a check that runs out of room ends saying so.
TEST_F(ZwCheckTest, WhatTheHeapBudgetCannotHoldIsAProblem) {
  // 64 KB less the reserve of 10240 bytes takes 254 loaded topics.
  const std::string heap = "ZWEIG_HEAP=64K ";
  int status = -1;
  Write("P.TRE", Records(std::vector<std::pair<std::string, std::string>>(254, {"T", ""})));
  Write("P.TIN", Levels(std::vector<int>(254, 1)));
  EXPECT_EQ(Run(dir, "P", status, heap),
            "Sicherung: keine (P.TRB und P.TIB fehlen)\n"
            "Ergebnis: keine Probleme; 254 Begriffe, 0 Texte gepr\x81"
            "ft\n");
  EXPECT_EQ(status, 0);

  Write("P.TRE", Records(std::vector<std::pair<std::string, std::string>>(255, {"T", ""})));
  EXPECT_EQ(Run(dir, "P", status, heap),
            "Problem: P.TRE ist zu gro\xE1 f\x81r den Speicher: 255 Begriffe, h\x94"
            "chstens 254 (mehr Speicher gibt ZWEIG_HEAP)\n"
            "Sicherung: keine (P.TRB und P.TIB fehlen)\n"
            "Ergebnis: 1 Problem; 0 Begriffe, 0 Texte gepr\x81"
            "ft\n");
  EXPECT_EQ(status, 1);

  // A project that fits, in a folder of more stray texts than the check
  // can list.
  Write("P.TRE", Records({{"T", ""}}));
  Write("P.TIN", Levels({1}));
  for (int i = 0; i < 1000; ++i) Write("X" + std::to_string(i) + ".TXT", "");
  const std::string out = Run(dir, "P", status, heap);
  EXPECT_EQ(out,
            "Problem: Der verf\x81gbare Speicher reicht nicht, um das Projekt ganz zu pr\x81"
            "fen; mehr Speicher gibt ZWEIG_HEAP\n"
            "Ergebnis: 1 Problem; 1 Begriff, 0 Texte gepr\x81"
            "ft\n");
  EXPECT_EQ(status, 1);
  EXPECT_NE(Run(dir, "P", status).find("Ergebnis: 1000 Probleme"), std::string::npos)
      << "the default budget lists them all";
}

TEST_F(ZwCheckTest, ExampleProjectIsCleanAndAWrongCallShowsTheUsage) {
  int status = -1;
  EXPECT_EQ(Run(ZW_SOURCE_DIR "/examples", "IMKEREI", status),
            "Sicherung: keine (IMKEREI.TRB und IMKEREI.TIB fehlen)\n"
            "Ergebnis: keine Probleme; 13 Begriffe, 12 Texte gepr\x81"
            "ft\n");
  EXPECT_EQ(status, 0);

  const std::string usage = Run(dir, "", status);
  // Exit code 2 sets a wrong call apart from 0 for no problems and 1 for problems found.
  EXPECT_EQ(status, 2);
  EXPECT_NE(usage.find("Aufruf: ZWCHECK Dokument-Name\n"), std::string::npos) << usage;
}

}  // namespace
