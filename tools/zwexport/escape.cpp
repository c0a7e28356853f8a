#include "tools/zwexport/escape.h"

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

// Characters escaped wherever they stand in a CommonMark paragraph.
bool IsInlineMarkup(char c) {
  switch (c) {
    case '\\':
    case '`':
    case '*':
    case '_':
    case '[':
    case ']':
    case '<':
    case '&':
    case '|':
    case '~':
      return true;
    default:
      return false;
  }
}

// The characters from..to of text with the escapes of inline markup (and
// of "#" with hashes).
void AppendInline(std::string& out, std::string_view text, std::size_t from, std::size_t to,
                  bool hashes) {
  for (std::size_t i = from; i < to; ++i) {
    const char c = text[i];
    if (IsInlineMarkup(c) || (hashes && c == '#')) {
      out += '\\';
      out += c;
    } else {
      out += Cp437GlyphUtf8(static_cast<uint8_t>(c));
    }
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
  for (char c : cp437) {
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
      default:
        out += Cp437GlyphUtf8(static_cast<uint8_t>(c));
        break;
    }
  }
}

void AppendXmlAttribute(std::string& out, std::string_view cp437) {
  for (char c : cp437) {
    switch (c) {
      case '\t':
        out += "&#9;";
        break;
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
      default:
        out += Cp437GlyphUtf8(static_cast<uint8_t>(c));
        break;
    }
  }
}

}  // namespace zwexport
