#include "common/host/cp437.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <utility>

namespace {

// The IBM PC glyph for every code.
constexpr std::array<char32_t, 256> kTable = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Several characters may lead to one code: U+263A and U+0001 both give 0x01, U+2302 and U+007F
// both give 0x7F. The map is therefore wider than kTable, and going to CP437 and back can change a
// character.
const std::unordered_map<char32_t, uint8_t>& ReverseTable() {
  static const std::unordered_map<char32_t, uint8_t> reverse = [] {
    std::unordered_map<char32_t, uint8_t> m;
    for (int code = 0; code < 256; ++code) m.emplace(kTable[code], static_cast<uint8_t>(code));
    // Control characters stand for themselves (line ends, tabs), besides
    // their glyphs.
    for (int code = 0; code < 0x20; ++code)
      m[static_cast<char32_t>(code)] = static_cast<uint8_t>(code);
    m[0x7F] = 0x7F;
    // Look-alikes that the PC font draws with the same glyph.
    m.emplace(0x03B2, 0xE1);  // beta
    m.emplace(0x03BC, 0xE6);  // mu
    m.emplace(0x2126, 0xEA);  // ohm sign
    return m;
  }();
  return reverse;
}

// Writes the shortest form and checks nothing, so the caller must keep surrogates and values above
// U+10FFFF out. U+00FC gives 0xC0 | 3 = C3 and 0x80 | 0x3C = BC.
void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

// Bare letters for U+00C0-U+017F where CP437 has no code: '.' none, '*'
// spelt with two letters (see kStandIns).
constexpr std::string_view kLatinLetters =
    "AAAA....E.EEIIIID.OOOO..OUUU.Y*."   // U+00C0
    "...a............d....o..o....y*."   // U+00E0
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGg"   // U+0100
    "GgGgHhHhIiIiIiIiIi**JjKkkLlLlLl."   // U+0120
    ".LlNnNnNn.NnOoOoOo**RrRrRrSsSsSs"   // U+0140
    "SsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";  // U+0160
// The place in the string is the character less 0xC0, so one letter too many or too few would
// shift the answers for the characters behind it.
static_assert(kLatinLetters.size() == 0x180 - 0xC0);

// The text is in CP437, not UTF-8: the bullet's is the single byte F9.
struct StandIn {
  char32_t ch;
  std::string_view text;
};

// Sorted by character.
constexpr StandIn kStandIns[] = {
    {0x00A9, "(c)"},  {0x00AE, "(R)"}, {0x00B4, "'"},   {0x00D7, "x"},   {0x00DE, "TH"},
    {0x00FE, "th"},   {0x0132, "IJ"},  {0x0133, "ij"},  {0x0152, "OE"},  {0x0153, "oe"},
    {0x0218, "S"},    {0x0219, "s"},   {0x021A, "T"},   {0x021B, "t"},   {0x02BC, "'"},
    {0x02C6, "^"},    {0x02DC, "~"},   {0x2002, " "},   {0x2003, " "},   {0x2004, " "},
    {0x2005, " "},    {0x2006, " "},   {0x2007, " "},   {0x2008, " "},   {0x2009, " "},
    {0x200A, " "},    {0x2010, "-"},   {0x2011, "-"},   {0x2012, "-"},   {0x2013, "--"},
    {0x2014, "---"},  {0x2015, "-"},   {0x2018, "'"},   {0x2019, "'"},   {0x201A, "'"},
    {0x201B, "'"},    {0x201C, "\""},  {0x201D, "\""},  {0x201E, "\""},  {0x201F, "\""},
    {0x2022, "\xF9"}, {0x2026, "..."}, {0x202F, " "},   {0x2032, "'"},   {0x2033, "\""},
    {0x2039, "'"},    {0x203A, "'"},   {0x20AC, "EUR"}, {0x2122, "TM"},  {0x2190, "<-"},
    {0x2192, "->"},   {0x2194, "<->"}, {0x21D0, "<="},  {0x21D2, "=>"},  {0x21D4, "<=>"},
    {0x2212, "-"},    {0x25CB, "o"},   {0x2610, "[ ]"}, {0x2611, "[x]"}, {0x2612, "[x]"},
    {0x2705, "[x]"},  {0x2713, "[x]"}, {0x2714, "[x]"}, {0x2717, "[ ]"}, {0x2718, "[ ]"},
    {0x274C, "[ ]"},  {0x274E, "[ ]"},
};
// Cp437StandIn searches this table by halves, which finds entries reliably only while they are in
// order; an entry put in the wrong place stops the build.
static_assert(std::is_sorted(std::begin(kStandIns), std::end(kStandIns),
                             [](const StandIn& a, const StandIn& b) { return a.ch < b.ch; }));

// The bytes below 20h that do a job in a text instead of being a
// character: nothing, tab, the line ends, a new page, the end of the text.
constexpr bool IsTextControl(int code) {
  switch (code) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0C:
    case 0x0D:
    case 0x1A:
      return true;
    default:
      return false;
  }
}

// Characters that leave no trace in CP437 text.
constexpr bool IsDropped(char32_t ch) {
  // Tab and the line ends fall under the first test too, so a caller that wants to keep them must
  // pick them out before it asks.
  return ch < 0x20 || (ch >= 0x7F && ch < 0xA0) || ch == 0x00AD || (ch >= 0x0300 && ch < 0x0370) ||
         (ch >= 0x200B && ch <= 0x200F) || ch == 0x2060 || ch == 0xFEFF ||
         (ch >= 0xFE00 && ch <= 0xFE0F) || (ch >= 0x1AB0 && ch < 0x1B00) ||
         (ch >= 0x1DC0 && ch < 0x1E00) || (ch >= 0x20D0 && ch < 0x2100);
}

}  // namespace

bool IsCp437TextControl(uint8_t code) {
  return IsTextControl(code);
}

std::string_view Cp437StandIn(char32_t ch) {
  if (ch >= 0xC0 && ch < 0x180) {
    const char letter = kLatinLetters[ch - 0xC0];
    if (letter != '.' && letter != '*') return kLatinLetters.substr(ch - 0xC0, 1);
  }
  const auto* end = std::end(kStandIns);
  const auto* it = std::lower_bound(std::begin(kStandIns), end, ch,
                                    [](const StandIn& s, char32_t c) { return s.ch < c; });
  if (it != end && it->ch == ch) return it->text;
  return {};
}

namespace {

// A glyph's UTF-8 bytes: every glyph of the table lies in the Basic
// Multilingual Plane, so three bytes hold it.
struct GlyphBytes {
  // Not ended by a zero byte: length tells how many of the three count, and the rest stay zero.
  char bytes[3];
  uint8_t length;
};

const std::array<GlyphBytes, 256>& GlyphTable() {
  static const std::array<GlyphBytes, 256> table = [] {
    std::array<GlyphBytes, 256> t{};
    for (int code = 0; code < 256; ++code) {
      std::string utf8;
      // Code 0 shows as a blank and code 9 stays a tab, so neither gets its table character here.
      // Code FF keeps U+00A0, unlike in Cp437Glyph.
      AppendUtf8(utf8, code == 0x00 ? U' ' : code == 0x09 ? U'\t' : kTable[code]);
      t[code].length = static_cast<uint8_t>(utf8.size());
      utf8.copy(t[code].bytes, utf8.size());
    }
    return t;
  }();
  return table;
}

}  // namespace

std::string_view Cp437GlyphUtf8(uint8_t code) {
  const GlyphBytes& glyph = GlyphTable()[code];
  return {glyph.bytes, glyph.length};
}

void AppendCp437Glyphs(std::string& out, std::string_view cp437) {
  const std::array<GlyphBytes, 256>& table = GlyphTable();
  const std::size_t start = out.size();
  // Room for the longest case, three bytes a character, is made at once. Each step can then copy a
  // fixed three bytes and move on by the true length, the next glyph overwriting the surplus. The
  // codes 41 and 81 take 1 + 2 of the 6 bytes, and the last resize cuts off the other 3. Since out
  // may move in memory, cp437 must not be a view of it.
  out.resize(start + 3 * cp437.size());
  char* at = out.data() + start;
  for (char c : cp437) {
    const GlyphBytes& glyph = table[static_cast<uint8_t>(c)];
    std::memcpy(at, glyph.bytes, 3);
    at += glyph.length;
  }
  out.resize(static_cast<std::size_t>(at - out.data()));
}

void AppendCp437TextUtf8(std::string& out, std::string_view cp437) {
  const std::array<GlyphBytes, 256>& table = GlyphTable();
  for (char c : cp437) {
    const auto code = static_cast<uint8_t>(c);
    // Tabs, line ends, the new page and the end of text pass as control characters; the other
    // codes below 20h become their glyphs, and code 0 a blank.
    if (code != 0x00 && IsTextControl(code)) {
      out += c;
    } else {
      const GlyphBytes& glyph = table[code];
      out.append(glyph.bytes, glyph.length);
    }
  }
}

std::string Cp437GlyphsToUtf8(std::string_view cp437) {
  std::string out;
  AppendCp437Glyphs(out, cp437);
  return out;
}

std::string Utf8ToCp437Text(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  AppendUtf8ToCp437Text(out, utf8);
  return out;
}

void AppendUtf8ToCp437Text(std::string& out, std::string_view utf8) {
  while (!utf8.empty()) {
    // A run of printable ASCII goes in one piece.
    std::size_t run = 0;
    while (run < utf8.size() && static_cast<uint8_t>(utf8[run]) >= 0x20 &&
           static_cast<uint8_t>(utf8[run]) < 0x7F) {
      ++run;
    }
    if (run > 0) {
      out.append(utf8.substr(0, run));
      utf8.remove_prefix(run);
      continue;
    }
    Utf8Step step = DecodeUtf8(utf8);
    // One question mark stands for each rejected byte, also when the text ends inside a character:
    // a final E2 80 gives two, as 80 cannot start a character either.
    if (step.status != Utf8Step::Ok) {
      out += '?';
      utf8.remove_prefix(1);
      continue;
    }
    utf8.remove_prefix(step.length);
    // This must come before IsDropped, which would swallow the tab. Line ends are not spared, so
    // the lines of a longer text would run together here.
    if (step.ch == '\t') {
      out += '\t';
      continue;
    }
    // Combining marks go here too: an "a" followed by U+0308 leaves a plain "a", whereas U+00E4 in
    // one piece gets its code 84.
    if (IsDropped(step.ch)) continue;
    const int code = UnicodeToCp437(step.ch);
    if (code >= 0 && !IsTextControl(code)) {
      out += static_cast<char>(code);
      continue;
    }
    std::string_view standIn = Cp437StandIn(step.ch);
    if (standIn.empty()) standIn = "?";
    out += standIn;
  }
}

char32_t Cp437ToUnicode(uint8_t code) {
  return kTable[code];
}

char32_t Cp437Glyph(uint8_t code) {
  if (code == 0x00 || code == 0xFF) return U' ';
  return kTable[code];
}

// Gives -1 when there is no code. 0 is a proper answer, for U+0000, so callers must test for less
// than zero.
int UnicodeToCp437(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<int>(ch);
  const auto& reverse = ReverseTable();
  auto it = reverse.find(ch);
  return it == reverse.end() ? -1 : it->second;
}

std::string EncodeUtf8(char32_t ch) {
  std::string out;
  AppendUtf8(out, ch);
  return out;
}

// Reads one character from the front. Ok gives the character and its length. Invalid has length 1,
// so that the caller can try again at the next byte. Incomplete means the bytes end inside a
// character that has been well formed so far, and its length covers all that is left.
Utf8Step DecodeUtf8(std::string_view bytes) {
  Utf8Step step;
  if (bytes.empty()) return step;
  auto b0 = static_cast<uint8_t>(bytes[0]);
  if (b0 < 0x80) {
    step.status = Utf8Step::Ok;
    step.length = 1;
    step.ch = b0;
    return step;
  }
  int length = 0;
  char32_t ch = 0;
  char32_t minimum = 0;
  // C0 and C1 could only begin overlong forms, and F5 and above only values beyond U+10FFFF, so
  // they are refused along with stray continuation bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, ch = b0 & 0x1F, minimum = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, ch = b0 & 0x0F, minimum = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, ch = b0 & 0x07, minimum = 0x10000;
  } else {
    step.status = Utf8Step::Invalid;
    step.length = 1;
    return step;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= bytes.size()) {
      step.status = Utf8Step::Incomplete;
      step.length = bytes.size();
      return step;
    }
    auto b = static_cast<uint8_t>(bytes[i]);
    if ((b & 0xC0) != 0x80) {
      step.status = Utf8Step::Invalid;
      step.length = 1;
      return step;
    }
    ch = (ch << 6) | (b & 0x3F);
  }
  // The minimum catches overlong forms that the first byte lets through: E0 80 AF would come to
  // 0x2F, below 0x800. This is tested only on a whole character, so E0 80 at the end of the bytes
  // still counts as Incomplete.
  if (ch < minimum || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
    step.status = Utf8Step::Invalid;
    step.length = 1;
    return step;
  }
  step.status = Utf8Step::Ok;
  step.length = static_cast<std::size_t>(length);
  step.ch = ch;
  return step;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    auto code = static_cast<uint8_t>(c);
    // Codes below 20h stay control characters instead of becoming glyphs, so line ends survive; 7F
    // does become its glyph U+2302, which Utf8ToCp437 turns back into 7F.
    AppendUtf8(out, code < 0x20 ? static_cast<char32_t>(code) : kTable[code]);
  }
  return out;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    Utf8Step step = DecodeUtf8(utf8);
    if (step.status == Utf8Step::Ok) {
      int code = UnicodeToCp437(step.ch);
      if (code >= 0) out += static_cast<char>(code);
    } else {
      // Not UTF-8: the byte is taken as a CP437 byte as it is.
      step.length = 1;
      out += utf8[0];
    }
    utf8.remove_prefix(step.length);
  }
  return out;
}

namespace {

// The code whose table character is ch, without the control characters and
// look-alikes that UnicodeToCp437 accepts as well; -1 when there is none.
int ExactCode(char32_t ch) {
  // Built from kTable alone, so U+0001 or U+03B2 finds nothing. U+0000 is in the table and gives
  // 0, which is why the host name and host text conversions accept only codes above 0.
  static const std::unordered_map<char32_t, uint8_t> exact = [] {
    std::unordered_map<char32_t, uint8_t> m;
    for (int code = 0; code < 256; ++code) m.emplace(kTable[code], static_cast<uint8_t>(code));
    return m;
  }();
  auto it = exact.find(ch);
  return it == exact.end() ? -1 : it->second;
}

// Lower-case letters of the code page and their capitals, beside a-z.
constexpr std::pair<uint8_t, uint8_t> kCasePairs[] = {
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x87, 0x80},  // ç Ç
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
};

// Both arrays are indexed by the CP437 code as an unsigned byte.
struct CaseTables {
  std::array<char, 256> upper{};
  std::array<bool, 256> letter{};
};

// Each code starts as its own capital, so characters without a pair pass unchanged. The pairs then
// overwrite theirs: upper[0x81] becomes 0x9A, and both codes are marked as letters.
constexpr CaseTables MakeCaseTables() {
  CaseTables t;
  for (int code = 0; code < 256; ++code) t.upper[code] = static_cast<char>(code);
  for (int c = 'a'; c <= 'z'; ++c) {
    t.upper[c] = static_cast<char>(c - 'a' + 'A');
    t.letter[c] = t.letter[c - 'a' + 'A'] = true;
  }
  for (auto [lower, capital] : kCasePairs) {
    t.upper[lower] = static_cast<char>(capital);
    t.letter[lower] = t.letter[capital] = true;
  }
  return t;
}

constexpr CaseTables kCase = MakeCaseTables();

}  // namespace

int ExactCp437Code(char32_t ch) {
  return ExactCode(ch);
}

bool IsUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    // Eight bytes of ASCII at a time.
    uint64_t word;
    if (bytes.size() >= sizeof word) {
      std::memcpy(&word, bytes.data(), sizeof word);
      // A set top bit in any of the eight bytes marks a byte beyond ASCII, whatever the byte order
      // of the machine. Such a word is then taken character by character.
      if ((word & 0x8080808080808080ull) == 0) {
        bytes.remove_prefix(sizeof word);
        continue;
      }
    }
    if (static_cast<uint8_t>(bytes[0]) < 0x80) {
      bytes.remove_prefix(1);
      continue;
    }
    const Utf8Step step = DecodeUtf8(bytes);
    // A character cut off at the end counts as a failure as well; empty input is valid.
    if (step.status != Utf8Step::Ok) return false;
    bytes.remove_prefix(step.length);
  }
  return true;
}

namespace {

// Windows-1252 at 0x80-0x9F; 0 where it has no character.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98
};

}  // namespace

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char c : bytes) {
    const auto code = static_cast<uint8_t>(c);
    if (code < 0x80) {
      out += c;
    } else if (code < 0xA0) {
      const char32_t ch = kWindows1252High[code - 0x80];
      // A place without a character, such as 0x81, becomes the replacement character, so no byte
      // vanishes. From A0 on the byte is itself the Unicode number.
      AppendUtf8(out, ch != 0 ? ch : U'\uFFFD');
    } else {
      AppendUtf8(out, code);
    }
  }
  return out;
}

// Without a byte order mark it returns false and leaves utf8 as it was. The mark itself is not put
// out.
bool WideToUtf8(std::string_view bytes, std::string& utf8) {
  const auto byte = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<uint8_t>(bytes[i]));
  };
  std::size_t unit = 0;
  bool little = false;
  // The four-byte marks are tried before the two-byte ones, because FF FE also begins the
  // little-endian UTF-32 mark. The length is given since the literal holds zero bytes, at which a
  // plain string view would end.
  if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4))) {
    unit = 4, little = true;
  } else if (bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
    unit = 4;
  } else if (bytes.starts_with("\xFF\xFE")) {
    unit = 2, little = true;
  } else if (bytes.starts_with("\xFE\xFF")) {
    unit = 2;
  } else {
    return false;
  }
  // The unit at i as a number, in the mark's byte order.
  const auto value = [&](std::size_t i) {
    char32_t v = 0;
    // The highest byte is taken first: in little-endian UTF-16 the bytes E4 00 are read as 00,
    // then E4, and make 0xE4.
    for (std::size_t k = 0; k < unit; ++k) v = v << 8 | byte(little ? i + unit - 1 - k : i + k);
    return v;
  };
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  std::size_t i = unit;
  for (; i + unit <= bytes.size(); i += unit) {
    char32_t ch = value(i);
    // A high surrogate is joined with the low one behind it if that unit is wholly there. D83D
    // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra step of 2 passes over the
    // second unit.
    if (unit == 2 && ch >= 0xD800 && ch < 0xDC00 && i + 4 <= bytes.size()) {
      const char32_t low = value(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        ch = 0x10000 + ((ch - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    // Surrogates still left here had no partner; AppendUtf8 would write them as malformed UTF-8.
    if ((ch >= 0xD800 && ch < 0xE000) || ch > 0x10FFFF) ch = U'\uFFFD';
    AppendUtf8(out, ch);
  }
  // Bytes too few for a whole unit at the end leave one replacement character together.
  if (i < bytes.size()) AppendUtf8(out, U'\uFFFD');
  utf8 = std::move(out);
  return true;
}

std::string Cp437ToHostName(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto code = static_cast<uint8_t>(c);
    // Unlike in Cp437ToUtf8, codes below 20h take their table characters here, so code 01 is
    // written as U+263A; HostNameToCp437 leads back to the same code.
    if (code >= 0x20 && code < 0x7F) {
      out += c;
    } else {
      AppendUtf8(out, kTable[code]);
    }
  }
  return out;
}

// Accepts only names whose characters all have an exact code. When it returns false, cp437 holds
// the part converted up to that point and must not be used as the name.
bool HostNameToCp437(std::string_view host, std::string& cp437) {
  cp437.clear();
  cp437.reserve(host.size());
  while (!host.empty()) {
    const auto first = static_cast<uint8_t>(host[0]);
    if (first >= 0x20 && first < 0x7F) {
      cp437 += host[0];
      host.remove_prefix(1);
      continue;
    }
    const Utf8Step step = DecodeUtf8(host);
    if (step.status != Utf8Step::Ok) return false;
    const int code = ExactCode(step.ch);
    // Control characters have no exact code and are refused here, and so is U+0000 with its code
    // 0.
    if (code <= 0) return false;
    cp437 += static_cast<char>(code);
    host.remove_prefix(step.length);
  }
  return true;
}

// Never fails: what cannot be converted keeps its bytes, so the result may mix CP437 with UTF-8.
// allCoded turns false only for a well-formed character without a code; malformed bytes leave it
// true.
std::string HostTextToCp437(std::string_view host, bool* allCoded) {
  if (allCoded != nullptr) *allCoded = true;
  std::string out;
  out.reserve(host.size());
  while (!host.empty()) {
    const auto first = static_cast<uint8_t>(host[0]);
    if (first < 0x80) {
      out += host[0];
      host.remove_prefix(1);
      continue;
    }
    const Utf8Step step = DecodeUtf8(host);
    const int code = step.status == Utf8Step::Ok ? ExactCode(step.ch) : -1;
    if (code > 0) {
      out += static_cast<char>(code);
      host.remove_prefix(step.length);
    } else {
      // Not UTF-8, or no code: the bytes as they are.
      if (step.status == Utf8Step::Ok && allCoded != nullptr) *allCoded = false;
      // A whole character or a cut-off end is copied in one piece, but of a malformed sequence
      // just one byte, since a good character may start right behind it.
      const std::size_t length = step.status == Utf8Step::Invalid ? 1 : step.length;
      out.append(host.substr(0, length));
      host.remove_prefix(length);
    }
  }
  return out;
}

char Cp437Upper(char c) {
  // The cast matters where char is signed: code 81 would otherwise be a negative index.
  return kCase.upper[static_cast<uint8_t>(c)];
}

std::string Cp437UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Cp437Upper(c);
  return out;
}

// Counts only letters that have a partner in the code page: ü (81) does, ß (E1) does not. An empty
// string gives false.
bool HasCp437CaseLetter(std::string_view s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return kCase.letter[static_cast<uint8_t>(c)]; });
}
