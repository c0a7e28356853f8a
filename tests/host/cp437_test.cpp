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
