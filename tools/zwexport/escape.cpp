#include "tools/zwexport/escape.h"

#include <array>
#include <cstdint>

#include "common/host/cp437.h"

namespace zwexport {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

const char* WhitespaceReference(char c) {
  return c == '\t' ? "&#9;" : "&#32;";
}

// A set of characters, looked up by byte.
using CharSet = std::array<bool, 256>;

constexpr CharSet MakeSet(std::string_view chars) {
  CharSet set{};
  for (char c : chars) set[static_cast<uint8_t>(c)] = true;
  return set;
}

// Characters escaped wherever they stand in a CommonMark paragraph, and in
// a heading.
constexpr CharSet kInlineMarkup = MakeSet("\\`*_[]<&|~");
constexpr CharSet kHeadingMarkup = MakeSet("\\`*_[]<&|~#");
constexpr CharSet kEntities = MakeSet("&<>\"");
constexpr CharSet kAttributeEntities = MakeSet("&<>\"\t");

// Appends text, each character of special with the escape that escape
// gives it, every other as its glyph; the runs between go in one piece.
template <typename Escape>
void AppendEscaped(std::string& out, std::string_view text, const CharSet& special, Escape escape) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!special[static_cast<uint8_t>(text[i])]) continue;
    AppendCp437Glyphs(out, text.substr(run, i - run));
    escape(out, text[i]);
    run = i + 1;
  }
  AppendCp437Glyphs(out, text.substr(run));
}

void AppendBackslashed(std::string& out, char c) {
  out += '\\';
  out += c;
}

// The characters from..to of text with the escapes of inline markup (and
// of "#" with hashes).
void AppendInline(std::string& out, std::string_view text, std::size_t from, std::size_t to,
                  bool hashes) {
  AppendEscaped(out, text.substr(from, to - from), hashes ? kHeadingMarkup : kInlineMarkup,
                AppendBackslashed);
}

// The entities of HTML and XML text.
void AppendEntity(std::string& out, char c) {
  switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\t':
      out += "&#9;";
      break;
    default:
      out += c;
      break;
  }
}

// Appends text with whitespace references at the start (when asked) and at
// the end, and the inline escapes between; the first character already
// written by the caller is skipped through from.
void AppendWithEnds(std::string& out, std::string_view text, std::size_t from, bool leading,
                    bool hashes) {
  std::size_t to = text.size();
  if (from < to && leading && IsBlank(text[from])) {
    out += WhitespaceReference(text[from]);
    ++from;
  }
  const bool trailing = from < to && IsBlank(text[to - 1]);
  if (trailing) --to;
  AppendInline(out, text, from, to, hashes);
  if (trailing) out += WhitespaceReference(text[to]);
}

}  // namespace

void AppendMarkdownLine(std::string& out, std::string_view cp437) {
  if (cp437.empty()) return;
  const char first = cp437[0];
  std::size_t from = 0;
  switch (first) {
    case '#':
    case '>':
    case '-':
    case '+':
    case '=':
      out += '\\';
      out += first;
      from = 1;
      break;
    default:
      if (first >= '0' && first <= '9') {
        std::size_t digits = 1;
        while (digits < cp437.size() && cp437[digits] >= '0' && cp437[digits] <= '9') ++digits;
        if (digits < cp437.size() && (cp437[digits] == '.' || cp437[digits] == ')')) {
          out.append(cp437.substr(0, digits));
          out += '\\';
          out += cp437[digits];
          from = digits + 1;
        }
      }
      break;
  }
  AppendWithEnds(out, cp437, from, from == 0, false);
}

void AppendMarkdownHeading(std::string& out, std::string_view cp437, bool afterNumber) {
  AppendWithEnds(out, cp437, 0, !afterNumber, true);
}

void AppendHtmlText(std::string& out, std::string_view cp437) {
  AppendEscaped(out, cp437, kEntities, AppendEntity);
}

void AppendHtmlUtf8(std::string& out, std::string_view utf8) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (!kEntities[static_cast<uint8_t>(utf8[i])]) continue;
    out.append(utf8.substr(run, i - run));
    AppendEntity(out, utf8[i]);
    run = i + 1;
  }
  out.append(utf8.substr(run));
}

void AppendXmlAttribute(std::string& out, std::string_view cp437) {
  AppendEscaped(out, cp437, kAttributeEntities, AppendEntity);
}

void AppendXmlUtf8(std::string& out, std::string_view utf8) {
  for (char c : utf8) {
    const auto code = static_cast<uint8_t>(c);
    if (kAttributeEntities[code]) {
      AppendEntity(out, c);
    } else if (c == '\n') {
      out += "&#10;";
    } else if (c == '\r') {
      out += "&#13;";
    } else if (code >= 0x20) {
      out += c;
    }
  }
}

}  // namespace zwexport
