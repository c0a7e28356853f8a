/*
 * Checks how the settings travel between the global Options and the fixed binary record in
 * zweig.opt, and what is derived from them. Most tests set fields, save, go back to defaults and
 * load, so that a value seen afterwards can only come from the file. Loading also replaces values
 * out of range, applies the colour scheme and rebuilds the fill strings. The last tests look at
 * the record bytes, the fill strings and the colour table without any file.
 */
#include "zweig/config/options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "common/host/term_render.h"
#include "tests/support/file_faults.h"
#include "tests/zweig/config/config_fixture.h"

namespace {

// Options is global and would carry values over from an earlier test, hence the defaults before
// each one.
class OptionsFile : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    SetDefaultOptions();
  }
};

TEST_F(OptionsFile, FirstStartWithoutFileKeepsDefaults) {
  LoadOptions();
  EXPECT_EQ(Options.projectName, "");
  EXPECT_EQ(Options.separator, "\xC4");
  EXPECT_EQ(Options.colorScheme, 0);
  EXPECT_EQ(Options.globalPath, "");
  EXPECT_EQ(Options.depth, 20);
  EXPECT_EQ(Options.linesPerPage, 55);
  EXPECT_EQ(Options.leftMargin, 12);
  EXPECT_EQ(Options.topMargin, 0);
  EXPECT_EQ(Options.textWidth, 63);
  EXPECT_EQ(Options.paragraphIndent, 0);
  EXPECT_EQ(Options.alignment, "B");
  EXPECT_EQ(Options.underlineHeadings, 0);
  EXPECT_EQ(Options.searchTerm, "");
  EXPECT_EQ(Options.ignoreCase, 1);
  EXPECT_EQ(Options.wholeWords, 1);
  EXPECT_EQ(Options.commandInterpreter, "/bin/sh");
  EXPECT_EQ(Options.interpreterParams, "-c");
  EXPECT_EQ(Colors.treeSelected, 0x70);
  EXPECT_EQ(Colors.menuHot, 0x0F);
  // Fill strings are 255 characters long, the most a string with a one-byte length can hold.
  EXPECT_EQ(SeparatorFill, std::string(255, '\xC4'));
  EXPECT_EQ(BlankFill, std::string(255, ' '));
  EXPECT_EQ(DotFill, std::string(255, '.'));
}

TEST_F(OptionsFile, DefaultsWrittenAtTheirOffsets) {
  SaveOptions();
  const std::string bytes = ReadWholeFile("zweig.opt");
  // Strings are stored as a length byte plus their full capacity. The last one starts at 1817 and
  // takes 1 + 255 bytes, which ends the record at 2073.
  ASSERT_EQ(bytes.size(), 2073u);
  // Plain char may be signed; without the cast 0xC4 would compare as a negative number.
  auto at = [&](std::size_t i) { return static_cast<uint8_t>(bytes[i]); };
  EXPECT_EQ(at(0), 0);                    // projectName empty
  EXPECT_EQ(at(9), 1);                    // separator length
  EXPECT_EQ(at(10), 0xC4);                // separator character
  EXPECT_EQ(at(11), 0);                   // zeros after the length
  // Numbers take two bytes, low byte first: 20 is stored as 14h 00h.
  EXPECT_EQ(at(522) | at(523) << 8, 20);  // depth
  EXPECT_EQ(at(524) | at(525) << 8, 55);  // linesPerPage
  EXPECT_EQ(at(526) | at(527) << 8, 12);  // leftMargin
  EXPECT_EQ(at(530) | at(531) << 8, 63);  // textWidth
  EXPECT_EQ(bytes.substr(534, 2),
            "\x01"
            "B");          // alignment
  EXPECT_EQ(at(1047), 1);  // ignoreCase
  EXPECT_EQ(at(1048), 1);  // wholeWords
  EXPECT_EQ(bytes.substr(1561, 8), "\x07/bin/sh");
  EXPECT_EQ(bytes.substr(1817, 3), "\x02-c");
}

TEST_F(OptionsFile, EveryFieldSurvivesSaveAndLoad) {
  Options.projectName = "KAPITEL";
  Options.separator = "=";
  Options.colorScheme = 2;
  Options.globalPath = "/home/texte/";
  Options.depth = 3;
  Options.linesPerPage = 60;
  Options.leftMargin = 5;
  Options.topMargin = 2;
  Options.textWidth = 255;
  Options.paragraphIndent = 4;
  Options.alignment = "R";
  Options.underlineHeadings = 1;
  Options.searchTerm = "M\x81ller";
  Options.ignoreCase = 0;
  Options.wholeWords = 0;
  Options.printerInit = "27 64";
  Options.printerReset = "12";
  Options.commandInterpreter = "/bin/bash";
  Options.interpreterParams = "-c";
  // Comparing encoded records covers the stored fields at once, including those without a check of
  // their own below.
  const auto written = EncodeOptions(Options);
  SaveOptions();

  SetDefaultOptions();
  LoadOptions();
  EXPECT_EQ(EncodeOptions(Options), written);
  EXPECT_EQ(Options.textWidth, 255);
  EXPECT_EQ(Options.searchTerm, "M\x81ller");
  // Blue-Moon comes back with the file, and the fill strings follow the separator.
  EXPECT_EQ(Colors.desktop, 0x10);
  EXPECT_EQ(Colors.menuHot, 0x71);
  EXPECT_EQ(SeparatorFill, std::string(255, '='));
}

// Saving writes the values as they are; it is loading that checks them, field by field, and puts
// the default in place of a refused one. One bad field therefore does not cost the others.
TEST_F(OptionsFile, ValuesTheFormsWouldRefuseAreReadAsDefaults) {
  Options.projectName = "../X";
  Options.separator = "\x0C";
  Options.depth = 0;
  Options.linesPerPage = 19;
  Options.leftMargin = 100;
  Options.topMargin = 65535;
  Options.textWidth = 256;
  // The width of 256 is refused first and becomes 63, so the limit for the indent is 31. Measured
  // against 256 the 32 would pass, which is why the width has to be settled before the indent.
  Options.paragraphIndent = 32;  // more than half the default width 63
  // The record must hold the capital letter; lower case is not converted here as it is in the
  // form.
  Options.alignment = "b";
  Options.underlineHeadings = 2;
  Options.ignoreCase = 7;
  Options.wholeWords = 2;
  Options.printerInit = "27 a";
  Options.printerReset = "12\x1B";
  SaveOptions();
  SetDefaultOptions();
  LoadOptions();
  EXPECT_EQ(Options.projectName, "") << "no remembered project";
  EXPECT_EQ(Options.separator, "\xC4");
  EXPECT_EQ(Options.depth, 20);
  EXPECT_EQ(Options.linesPerPage, 55);
  EXPECT_EQ(Options.leftMargin, 12);
  EXPECT_EQ(Options.topMargin, 0);
  EXPECT_EQ(Options.textWidth, 63);
  EXPECT_EQ(Options.paragraphIndent, 0);
  EXPECT_EQ(Options.alignment, "B");
  EXPECT_EQ(Options.underlineHeadings, 0);
  EXPECT_EQ(Options.ignoreCase, 1);
  EXPECT_EQ(Options.wholeWords, 1);
  EXPECT_EQ(Options.printerInit, "");
  EXPECT_EQ(Options.printerReset, "");
  EXPECT_EQ(SeparatorFill, std::string(255, '\xC4'));

  // The edges of the ranges are values like any other.
  Options.projectName = "A.B";
  Options.separator = " ";
  Options.depth = 1;
  Options.linesPerPage = 99;
  Options.leftMargin = 0;
  Options.topMargin = 20;
  Options.textWidth = 20;
  // Exactly half of the width 20, the largest indent still accepted.
  Options.paragraphIndent = 10;
  Options.alignment = "C";
  const auto written = EncodeOptions(Options);
  SaveOptions();
  SetDefaultOptions();
  LoadOptions();
  EXPECT_EQ(EncodeOptions(Options), written);
}

TEST_F(OptionsFile, UnknownSchemeNumberKeepsSchemeZeroAndIsWrittenBack) {
  Options.colorScheme = 7;
  SaveOptions();
  SetDefaultOptions();
  LoadOptions();
  // The number stays although no such scheme exists, while the colours remain those of scheme 0.
  // Saving therefore does not lose the user's number.
  EXPECT_EQ(Options.colorScheme, 7);
  EXPECT_EQ(0, std::memcmp(&Colors, &ColorSchemes[0], sizeof(ColorScheme)));
  SaveOptions();
  // Offset 265 follows from the strings before it: 1 + 8 bytes for the project name and 1 + 255
  // for the separator.
  EXPECT_EQ(static_cast<uint8_t>(ReadWholeFile("zweig.opt")[265]), 7);
}

TEST_F(OptionsFile, ShortFileIsNotUsedAndKeptAsBackup) {
  std::string shortRecord(100, 'x');
  // Read as a length byte this would give the project "xxxxx", so an empty name shows that the
  // short record was not decoded at all.
  shortRecord[0] = 5;  // would be a project name
  WriteWholeFile("zweig.opt", shortRecord);
  LoadOptions();
  EXPECT_EQ(Options.projectName, "");
  EXPECT_EQ(Options.depth, 20);

  Options.projectName = "NEU";
  SaveOptions();
  // The old bytes move to the backup when the new record is saved, so an unreadable file is not
  // lost.
  EXPECT_EQ(ReadWholeFile("zweig.bak"), shortRecord);
  SetDefaultOptions();
  LoadOptions();
  EXPECT_EQ(Options.projectName, "NEU");
}

// A full disk at the end of a run leaves the settings of the last one, the
// remembered project included; a linked zweig.opt stays a link.
TEST_F(OptionsFile, SettingsSurviveAFullDisk) {
  Options.projectName = "IMKEREI";
  Options.colorScheme = 2;
  ASSERT_TRUE(SaveOptions());
  const std::string saved = ReadWholeFile("zweig.opt");
  Options.projectName = "ANDERS";
  // With 0 not a byte can be written; with 1000 the write breaks off inside the 2073 bytes. Both
  // must leave the saved file untouched.
  for (rlim_t limit : {rlim_t{0}, rlim_t{1000}}) {
    FileSizeLimit full(limit);
    EXPECT_FALSE(SaveOptions());
  }
  EXPECT_EQ(ReadWholeFile("zweig.opt"), saved);
  // Neither a partial scratch file nor a backup may remain beside zweig.opt.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);

  std::filesystem::rename("zweig.opt", "echt.opt");
  std::filesystem::create_symlink("echt.opt", "zweig.opt");
  ASSERT_TRUE(SaveOptions());
  // Replacing the name itself would turn the link into a plain file and leave echt.opt with the
  // old settings.
  EXPECT_TRUE(std::filesystem::is_symlink("zweig.opt"));
  SetDefaultOptions();
  LoadOptions();
  EXPECT_EQ(Options.projectName, "ANDERS");
}

TEST_F(OptionsFile, EmptyFileIsReplacedWithoutBackup) {
  WriteWholeFile("zweig.opt", "");
  LoadOptions();
  SaveOptions();
  EXPECT_EQ(ReadWholeFile("zweig.opt").size(), 2073u);
  // Unlike the short record above, an empty file holds nothing to keep.
  EXPECT_FALSE(FileExistsHere("zweig.bak"));
}

TEST(OptionsRecordBytes, LengthBytesBeyondCapacityAreClamped) {
  std::array<uint8_t, kOptionsRecordSize> rec{};
  // A length of 200 has to be cut to 8; taken as it is, the name would run on into the separator
  // and the fields behind it.
  rec[0] = 200;  // project name: capacity 8
  for (int i = 1; i <= 8; ++i) rec[i] = static_cast<uint8_t>('A' + i - 1);
  rec[9] = 0xFF;  // separator at full capacity
  for (int i = 10; i < 265; ++i) rec[i] = '-';
  const OptionsRecord o = DecodeOptions(rec.data());
  EXPECT_EQ(o.projectName, "ABCDEFGH");
  EXPECT_EQ(o.separator, std::string(255, '-'));

  // Encoding cuts too long values and leaves zeros behind each string.
  OptionsRecord big = o;
  // Eleven characters for a field of eight: the length byte must say 8 as well, or decoding would
  // not match what was stored.
  big.projectName = "ABCDEFGHIJK";
  const auto bytes = EncodeOptions(big);
  EXPECT_EQ(bytes[0], 8);
  EXPECT_EQ(bytes[9], 255);
  EXPECT_EQ(bytes[267], 0);  // globalPath empty: no stale bytes
}

TEST(FillStrings, FollowTheSeparator) {
  SetDefaultOptions();
  const struct {
    // The separator is repeated until 255 characters are reached and may break off inside a
    // repetition: "ab" ends on an a, since the last index, 254, is even. An empty separator gives
    // an empty fill.
    std::string separator, fill;
  } cases[] = {
      {" ", std::string(255, ' ')},
      {"", ""},
      {"ab",
       [] {
         std::string s;
         for (int i = 0; i < 255; ++i) s += (i % 2 == 0) ? 'a' : 'b';
         return s;
       }()},
  };
  for (const auto& c : cases) {
    Options.separator = c.separator;
    // The fill does not change with the assignment above; it has to be rebuilt.
    BuildFillStrings();
    EXPECT_EQ(SeparatorFill, c.fill) << "separator '" << c.separator << "'";
  }
}

TEST(ColorSchemeTable, ChosenSlotsOfEachScheme) {
  SetDefaultOptions();
  // treeSelected, dialog, desktop, statusValue of schemes 0-3.
  const uint8_t expected[4][4] = {{0x70, 0x07, 0x70, 0x07},
                                  {0x4F, 0x30, 0x3F, 0x4F},
                                  {0x5F, 0x70, 0x10, 0x0E},
                                  {0x4F, 0x60, 0x6F, 0x4F}};
  for (int n = 0; n < 4; ++n) {
    ApplyColorScheme(n);
    EXPECT_EQ(Colors.treeSelected, expected[n][0]) << n;
    EXPECT_EQ(Colors.dialog, expected[n][1]) << n;
    EXPECT_EQ(Colors.desktop, expected[n][2]) << n;
    EXPECT_EQ(Colors.statusValue, expected[n][3]) << n;
  }
  // The slots still hold scheme 3 from the last pass of the loop, so its desktop colour 6Fh is
  // expected.
  ApplyColorScheme(4);  // out of range: the slots stay
  EXPECT_EQ(Colors.desktop, 0x6F);
}

// On a terminal without colour every scheme keeps apart what its colours set
// apart where the slots meet on the screen.
TEST(ColorSchemeTable, SlotsThatMeetStayApartWithoutColour) {
  // Member pointers name two slots independently of a scheme, so one list serves the whole table.
  struct Meeting {
    const char* what;
    uint8_t ColorScheme::*a;
    uint8_t ColorScheme::*b;
  };
  const Meeting meetings[] = {
      {"menu item and its hot letter", &ColorScheme::dialog, &ColorScheme::menuHot},
      {"highlighted item and its hot letter", &ColorScheme::dialogSelected,
       &ColorScheme::menuHotSelected},
      {"menu item and highlighted item", &ColorScheme::dialog, &ColorScheme::dialogSelected},
      {"hot letter plain and highlighted", &ColorScheme::menuHot, &ColorScheme::menuHotSelected},
      {"tree line and highlighted line", &ColorScheme::treeText, &ColorScheme::treeSelected},
      {"form and input field", &ColorScheme::form, &ColorScheme::inputField},
      {"status line and its values", &ColorScheme::statusLine, &ColorScheme::statusValue},
  };
  for (std::size_t n = 0; n < ColorSchemes.size(); ++n) {
    const ColorScheme& scheme = ColorSchemes[n];
    for (const Meeting& m : meetings) {
      // Where a scheme gives both slots the same attribute, it draws no distinction that could be
      // lost.
      if (scheme.*m.a == scheme.*m.b) continue;
      EXPECT_NE(StyleForAttribute(scheme.*m.a, ColorDepth::None),
                StyleForAttribute(scheme.*m.b, ColorDepth::None))
          << "scheme " << n << ": " << m.what;
    }
  }
}

}  // namespace
