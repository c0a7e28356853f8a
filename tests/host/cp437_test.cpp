#include "common/host/cp437.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

TEST(Cp437, GlyphsOfTheControlRange) {
  EXPECT_EQ(Cp437ToUnicode(0x01), U'\u263A');
  EXPECT_EQ(Cp437ToUnicode(0x10), U'\u25BA');
  EXPECT_EQ(Cp437ToUnicode(0x1E), U'\u25B2');
  EXPECT_EQ(Cp437ToUnicode(0x1F), U'\u25BC');
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'\u2302');
  EXPECT_EQ(Cp437ToUnicode(0x00), U'\0');
  EXPECT_EQ(Cp437ToUnicode(0xFF), U'\u00A0');
  // A screen cell shows 0x00 and 0xFF blank.
  EXPECT_EQ(Cp437Glyph(0x00), U' ');
  EXPECT_EQ(Cp437Glyph(0xFF), U' ');
  EXPECT_EQ(Cp437Glyph(0xC9), U'\u2554');
}

TEST(Cp437, EveryCodeRoundTrips) {
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(code))), code) << code;
  }
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);  // euro sign: no code
  EXPECT_EQ(UnicodeToCp437(U'\n'), '\n');    // control characters stand for themselves
}

// The system's converter knows code page 437 too. It maps 0x7F to the
// control character DEL, where the PC font (and our table) draws a house,
// U+2302; every other code from 0x20 up must agree.
TEST(Cp437, AgreesWithIconv) {
  char path[] = "/tmp/cp437_test_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::string bytes;
  for (int code = 0x20; code <= 0xFF; ++code) bytes += static_cast<char>(code);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  std::FILE* pipe = popen(("iconv -f CP437 -t UTF-8 < " + std::string(path)).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string utf8;
  char buffer[1024];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) utf8.append(buffer, n);
  int status = pclose(pipe);
  unlink(path);
  ASSERT_EQ(status, 0) << "iconv failed";
  std::string_view rest = utf8;
  for (int code = 0x20; code <= 0xFF; ++code) {
    Utf8Step step = DecodeUtf8(rest);
    ASSERT_EQ(step.status, Utf8Step::Ok) << "code " << code;
    rest.remove_prefix(step.length);
    if (code == 0x7F) {
      EXPECT_EQ(step.ch, U'\x7F');
      continue;
    }
    EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(code)), step.ch) << "code " << code;
  }
  EXPECT_TRUE(rest.empty());
}

TEST(Cp437, StringConversions) {
  // Control bytes stay control characters so that line ends survive.
  EXPECT_EQ(Cp437ToUtf8("Gr\x94\xE1"
                        "e\r\n\xC9\xCD\xBB"),
            "Größe\r\n╔═╗");
  EXPECT_EQ(Utf8ToCp437("Größe\r\n╔═╗"),
            "Gr\x94\xE1"
            "e\r\n\xC9\xCD\xBB");
  // Characters without a code are dropped; bytes that are not UTF-8 pass.
  EXPECT_EQ(Utf8ToCp437("a€b"), "ab");
  EXPECT_EQ(Utf8ToCp437("M\x81ller\xC3"), "M\x81ller\xC3");
  EXPECT_EQ(Utf8ToCp437("☺"), "\x01");
  EXPECT_EQ(EncodeUtf8(U'\u2302'), "⌂");
}

}  // namespace

TEST(Cp437, StandInsForCharactersWithoutACode) {
  const struct {
    char32_t ch;
    std::string_view standIn;
  } cases[] = {
      {U'\u201E', "\""},  {U'\u201C', "\""},   {U'\u201A', "'"},  {U'\u2019', "'"},
      {U'\u2013', "--"},  {U'\u2014', "---"},  {U'\u2212', "-"},  {U'\u2026', "..."},
      {U'\u20AC', "EUR"}, {U'\u00C0', "A"},    {U'\u0142', "l"},  {U'\u017D', "Z"},
      {U'\u0153', "oe"},  {U'\u00DE', "TH"},   {U'\u2192', "->"}, {U'\u2022', "\xF9"},
      {U'\u00E4', ""},    {U'\U0001F680', ""}, {U'x', ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437StandIn(c.ch), c.standIn) << static_cast<uint32_t>(c.ch);
  }
}

// Text bound for a DOS text file: codes where CP437 has them, stand-ins
// where not and where the code would be a byte that ends a line or a file
// or drives a printer, "?" for the rest.
TEST(Cp437, Utf8TextForTextFiles) {
  const struct {
    std::string_view utf8, cp437;
  } cases[] = {
      {"Gr\xC3\xBC\xC3\x9F"
       "e \xC3\x84rger",
       "Gr\x81\xE1"
       "e \x8Erger"},
      {"\xE2\x80\x9EZitat\xE2\x80\x9C \xE2\x80\x93 1\xE2\x80\xA6", "\"Zitat\" -- 1..."},
      {"5 \xE2\x82\xAC, \xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "5 EUR, L\xA2"
       "dz"},
      {"\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\xE2\x96\x88\xE2\x96\x91", "\xDA\xC4\xBF\xDB\xB0"},
      // The PC's own glyphs of the control range, where they are no job.
      {"\xC2\xA7 3 \xC2\xB6 \xE2\x96\xBA \xE2\x80\xA2 \xE2\x86\x90 \xE2\x99\xA5",
       "\x15 3 \x14 \x10 \x07 \x1B \x03"},
      {"\xE2\x86\x92 \xE2\x99\xAA \xE2\x97\x99 \xE2\x97\x8B \xE2\x99\x80",
       "-> ? ? o ?"},  // never Ctrl-Z, CR, LF, tab, form feed
      {"a\tb\x0C"
       "c\x1B",
       "a\tbc"},  // real control characters
      {"e\xCC\x81\xE2\x80\x8B\xEF\xBB\xBF"
       "x Silben\xC2\xADtren\xC2\xADnung",
       "ex Silbentrennung"},  // accent, zero width, BOM, soft hyphen
      {"\xC2\xA9 \xC2\xAE \xE2\x9C\x93 \xE2\x9C\x85 \xE2\x9D\x8C", "(c) (R) [x] [x] [ ]"},
      {"\xF0\x9F\x9A\x80 \xFF", "? ?"},  // no stand-in; invalid UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp437Text(c.utf8), c.cp437) << c.utf8;
}

TEST(Cp437, GlyphTextForDocuments) {
  EXPECT_EQ(Cp437GlyphsToUtf8(std::string_view("\x10\t\x00\x84\xC4\xFF", 6)),
            "\xE2\x96\xBA\t \xC3\xA4\xE2\x94\x80\xC2\xA0");
  // A plain text keeps the bytes that do a job in it, and only those.
  std::string text;
  AppendCp437TextUtf8(text, std::string_view("\x15\x14\x07\x1B\t\x0C\x00\x84", 8));
  EXPECT_EQ(text, "\xC2\xA7\xC2\xB6\xE2\x80\xA2\xE2\x86\x90\t\x0C \xC3\xA4");
  for (int code = 0; code < 0x20; ++code) {
    const bool job = code == 0 || code == 9 || code == 10 || code == 12 || code == 13 || code == 26;
    EXPECT_EQ(IsCp437TextControl(static_cast<uint8_t>(code)), job) << code;
  }
}

// Input that is not UTF-8 is read as Windows-1252.
TEST(Cp437, Windows1252) {
  EXPECT_TRUE(
      IsUtf8("Gr\xC3\xBC\xC3\x9F"
             "e \xE2\x82\xAC"));
  EXPECT_FALSE(
      IsUtf8("Gr\xFC\xDF"
             "e"));
  EXPECT_FALSE(IsUtf8("\xE2\x82"));
  EXPECT_EQ(Windows1252ToUtf8("Gr\xFC\xDF"
                              "e \x80 \x84x\x93 \x96 \x81\xA0"),
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC \xE2\x80\x9Ex\xE2\x80\x9C \xE2\x80\x93 \xEF\xBF\xBD\xC2\xA0");
}

// Text behind a byte order mark of UTF-16 or UTF-32 is read as such.
TEST(Cp437, WideText) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view bytes, utf8;
  } cases[] = {
      {"\xFF\xFE#\0 \0\xE4\0\r\0\n\0"sv, "# \xC3\xA4\r\n"},                      // UTF-16LE
      {"\xFE\xFF\0#\x20\xAC"sv, "#\xE2\x82\xAC"},                                // UTF-16BE
      {"\xFF\xFE\x3D\xD8\x00\xDE"sv, "\xF0\x9F\x98\x80"},                        // a surrogate pair
      {"\xFF\xFE\x00\xDEx\0\x3D\xD8"sv, "\xEF\xBF\xBDx\xEF\xBF\xBD"},            // lone surrogates
      {"\xFF\xFEx\0y"sv, "x\xEF\xBF\xBD"},                                       // cut short
      {"\xFF\xFE\0\0\xE4\0\0\0"sv, "\xC3\xA4"},                                  // UTF-32LE
      {"\0\0\xFE\xFF\0\x01\xF6\0\0\x11\0\0"sv, "\xF0\x9F\x98\x80\xEF\xBF\xBD"},  // UTF-32BE
  };
  for (const auto& c : cases) {
    std::string utf8;
    EXPECT_TRUE(WideToUtf8(c.bytes, utf8)) << c.utf8;
    EXPECT_EQ(utf8, c.utf8);
  }
  std::string kept = "kept";
  EXPECT_FALSE(WideToUtf8("\xEF\xBB\xBF# x", kept));
  EXPECT_FALSE(WideToUtf8("\xFF", kept));
  EXPECT_EQ(kept, "kept");
}

// Names at the host boundary: out in UTF-8, back in CP437. Strictly for
// lists (a name the programs could not spell is left out), keeping the bytes
// for paths to be used again.
TEST(Cp437, NamesBetweenCp437AndTheHost) {
  const struct {
    std::string_view cp437, host;
  } both[] = {
      {"M\x8ERZ.TRE", "MÄRZ.TRE"},
      {"Gr\x81\xE1"
       "e Ordner",
       "Grüße Ordner"},
      {"\xDA\xC4\xBF\xB3", "┌─┐│"},  // box characters
      {"\x15"
       "3 \x10",
       "§3 ►"},  // the control range as its glyphs
      {"caf\x82\xFF", "café\u00A0"},
      {"plain.txt", "plain.txt"},
  };
  for (const auto& c : both) {
    EXPECT_EQ(Cp437ToHostName(c.cp437), c.host) << c.host;
    std::string back;
    EXPECT_TRUE(HostNameToCp437(c.host, back)) << c.host;
    EXPECT_EQ(back, c.cp437) << c.host;
    EXPECT_EQ(HostTextToCp437(c.host), c.cp437) << c.host;
  }

  const struct {
    std::string_view host, kept;
    bool allCoded;
  } without[] = {
      {"M\x84RZ.TRE", "M\x84RZ.TRE", true},  // CP437 bytes of an earlier build: not UTF-8
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "\xC5\x81\xA2"
       "d\xC5\xBA",
       false},                                     // Łódź: ó has a code, Ł and ź not
      {"日本.txt", "日本.txt", false},             // no code at all
      {"\xCE\xB2", "\xCE\xB2", false},             // β looks like ß but is not
      {"a\tb", "a\tb", true},                      // a control character as itself
      {"\xC3\x84rger\xFF", "\x8Erger\xFF", true},  // UTF-8 and a stray byte
  };
  for (const auto& c : without) {
    std::string name;
    EXPECT_FALSE(HostNameToCp437(c.host, name)) << c.host;
    bool allCoded = !c.allCoded;
    EXPECT_EQ(HostTextToCp437(c.host, &allCoded), c.kept) << c.host;
    EXPECT_EQ(allCoded, c.allCoded) << c.host;
  }
}

TEST(Cp437, UpperCaseOfNames) {
  EXPECT_EQ(Cp437UpperCase("m\x84rz-\x81"
                           "bung \x94l caf\x82 \x86\x91\x87\xA4"),
            "M\x8ERZ-\x9A"
            "BUNG \x99L CAF\x90 \x8F\x92\x80\xA5");
  // ß and the accented letters without a capital in the code page stay.
  EXPECT_EQ(Cp437UpperCase("stra\xE1"
                           "e \xA0\x85\x83"),
            "STRA\xE1"
            "E \xA0\x85\x83");
  EXPECT_TRUE(HasCp437CaseLetter("\x8E"));
  EXPECT_TRUE(HasCp437CaseLetter("1\x84"));
  EXPECT_FALSE(HasCp437CaseLetter("12-\xE1\xC4"));
}
