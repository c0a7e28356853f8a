/*
 * Checks how the settings file is read into the global Extras and written back from it. The tests
 * write the file byte for byte, load it, change a value and compare the saved bytes, so spelling,
 * line order and line ends are all covered. Saving keeps lines it does not know and refuses to
 * write when content would be lost. Extras outlives a test, which is why the fixture resets it on
 * both sides.
 */
#include "zweig/config/extra_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "common/host/cp437.h"
#include "tests/zweig/config/config_fixture.h"

namespace {

class ExtraSettingsFile : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ResetExtraSettings();
  }
  void TearDown() override {
    ResetExtraSettings();
    TempDirTest::TearDown();
  }
};

TEST_F(ExtraSettingsFile, FirstChoiceIsWrittenAndReadBack) {
  LoadExtraSettings();
  EXPECT_FALSE(Extras.chapterNumbers) << "numbers are off without a file";
  Extras.chapterNumbers = true;
  ASSERT_TRUE(SaveExtraSettings());
  EXPECT_EQ(ReadWholeFile(kExtraSettingsFileName),
            "; ZWEIGWERK: Einstellungen, die zweig.opt nicht kennt\r\nKapitelnummern=ein\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1)
      << "no scratch file left";

  // Wipes the value in memory, so the true expected below can only come from the file.
  ResetExtraSettings();
  LoadExtraSettings();
  EXPECT_TRUE(Extras.chapterNumbers);
}

TEST_F(ExtraSettingsFile, ValuesAreReadLooselyAndUnknownLinesKept) {
  struct Case {
    const char* line;
    bool on;
  };
  // The cases run in this order on the same Extras: "aus" follows a case that switched the setting
  // on, so loading has to set the value to off and not just leave it alone.
  for (const Case& c : {Case{"kapitelnummern = JA", true}, Case{"KAPITELNUMMERN=1", true},
                        Case{"Kapitelnummern=aus", false}, Case{"Kapitelnummern=vielleicht", false},
                        Case{"Kapitelnummern", false}}) {
    WriteWholeFile(kExtraSettingsFileName, std::string(c.line) + "\n");
    LoadExtraSettings();
    EXPECT_EQ(Extras.chapterNumbers, c.on) << c.line;
  }

  // Saving rewrites both lines of the repeated setting, since a leftover "ja" would contradict the
  // new value. The note, the unknown Farbe line and the empty line keep their places, and each LF
  // becomes CR LF.
  WriteWholeFile(kExtraSettingsFileName,
                 "# eigene Notiz\nKapitelnummern=ein\nFarbe=rot\n\nKapitelnummern = ja\n");
  LoadExtraSettings();
  Extras.chapterNumbers = false;
  ASSERT_TRUE(SaveExtraSettings());
  EXPECT_EQ(ReadWholeFile(kExtraSettingsFileName),
            "# eigene Notiz\r\nKapitelnummern=aus\r\nFarbe=rot\r\n\r\nKapitelnummern=aus\r\n");
}

// The one name with an umlaut, as the shipped file spells it (CP437) and
// as an editor of today writes it (UTF-8).
TEST_F(ExtraSettingsFile, ANameWithAnUmlautIsReadInEitherSpelling) {
  for (const char* line : {"Versionen-Ausd\x81nnen=ein\r\n", "Versionen-Ausd\xC3\xBCnnen=ein\n"}) {
    WriteWholeFile(kExtraSettingsFileName, line);
    LoadExtraSettings();
    EXPECT_TRUE(Extras.versionsThinned) << line;
  }
}

TEST_F(ExtraSettingsFile, EverySettingIsReadAndOnlyChangesAddLines) {
  WriteWholeFile(kExtraSettingsFileName, "tastenhinweis = ja\n");
  LoadExtraSettings();
  EXPECT_TRUE(Extras.keyHint);
  EXPECT_FALSE(Extras.chapterNumbers);
  // A setting at its default gets no line of its own.
  ASSERT_TRUE(SaveExtraSettings());
  EXPECT_EQ(ReadWholeFile(kExtraSettingsFileName), "Tastenhinweis=ein\r\n");
  Extras.chapterNumbers = true;
  // Back at its default, but the setting already has a line, so that line is changed to "aus" and
  // not dropped. The chapter numbers have no line yet and get one at the end.
  Extras.keyHint = false;
  ASSERT_TRUE(SaveExtraSettings());
  EXPECT_EQ(ReadWholeFile(kExtraSettingsFileName), "Tastenhinweis=aus\r\nKapitelnummern=ein\r\n");
}

// The file the package installs and `make run` uses: every convenience on.
TEST_F(ExtraSettingsFile, ShippedFileSwitchesTheConveniencesOn) {
  std::string text;
  // Converts the source file to CP437 first and then puts a CR before each LF, giving the form in
  // which the settings are saved.
  for (char c : Utf8ToCp437(ReadWholeFile(ZW_SOURCE_DIR "/tools/package/zweig.ini"))) {
    if (c == '\n') text += '\r';
    text += c;
  }
  WriteWholeFile(kExtraSettingsFileName, text);
  LoadExtraSettings();
  EXPECT_TRUE(Extras.keyHint);
  EXPECT_TRUE(Extras.namesFromHeadings);
  EXPECT_FALSE(Extras.chapterNumbers) << "F2 is no convenience that changes a designed screen";
}

TEST_F(ExtraSettingsFile, FileTooLongToKeepIsNeverWrittenOver) {
  std::string manyLines, fullFile;
  // One line more than the 200 that can be kept, so the file is not read whole and saving it would
  // drop the rest.
  for (int i = 0; i < 201; ++i) manyLines += "x\r\n";
  // Read whole, but one more line would make it too long to read again.
  for (int i = 0; i < 200; ++i) fullFile += "x\r\n";
  const std::string longLine = "Kapitelnummern=ein\r\n" + std::string(300, 'y') + "\r\n";
  // No reader sees what stands behind a Ctrl-Z, and a file written again
  // would lose it.
  const std::string behindCtrlZ = "Kapitelnummern=ein\r\n\x1A; alt\r\nTagesziel=500\r\n";
  for (const std::string& file : {manyLines, fullFile, longLine, behindCtrlZ}) {
    WriteWholeFile(kExtraSettingsFileName, file);
    LoadExtraSettings();
    Extras.chapterNumbers = !Extras.chapterNumbers;
    EXPECT_FALSE(SaveExtraSettings());
    EXPECT_EQ(ReadWholeFile(kExtraSettingsFileName), file);
  }
}

// Nothing but further Ctrl-Z follows the first one, so saving loses no text and is allowed; the
// end marks themselves are not written again.
TEST_F(ExtraSettingsFile, CtrlZAtTheEndIsNoPartOfTheSettings) {
  WriteWholeFile(kExtraSettingsFileName, "Kapitelnummern=ein\r\n\x1A\x1A");
  LoadExtraSettings();
  EXPECT_TRUE(Extras.chapterNumbers);
  Extras.chapterNumbers = false;
  ASSERT_TRUE(SaveExtraSettings());
  EXPECT_EQ(ReadWholeFile(kExtraSettingsFileName), "Kapitelnummern=aus\r\n");
}

TEST_F(ExtraSettingsFile, PipeOfThatNameIsNotOpened) {
  ASSERT_EQ(mkfifo(kExtraSettingsFileName, 0600), 0);
  LoadExtraSettings();  // would wait for a writer if it opened the pipe
  EXPECT_FALSE(Extras.chapterNumbers);
}

}  // namespace

namespace {

TEST_F(ExtraSettingsFile, NumbersAndTextsAreReadAndWrittenAsGiven) {
  // The dot in 1.500 groups thousands, so the value is 1500 and is written back without it.
  // "viele" gives 0, and since the line exists it is saved as 0.
  WriteWholeFile(kExtraSettingsFileName,
                 "Tagesziel = 1.500\nProjektziel=viele\nWoerterbuch = de_AT\nSchreibziel=ja\n");
  LoadExtraSettings();
  EXPECT_EQ(Extras.dayTarget, 1500u);
  EXPECT_EQ(Extras.projectTarget, 0u) << "not a number: the default";
  EXPECT_EQ(Extras.dictionary, "de_AT") << "a text keeps its case";
  EXPECT_TRUE(Extras.targetInStatus);
  Extras.headingWordsKnown = true;
  ASSERT_TRUE(SaveExtraSettings());
  EXPECT_EQ(ReadWholeFile(kExtraSettingsFileName),
            "Tagesziel=1500\r\nProjektziel=0\r\nWoerterbuch=de_AT\r\nSchreibziel=ein\r\n"
            "Titelwoerter=ein\r\n");
}

}  // namespace
