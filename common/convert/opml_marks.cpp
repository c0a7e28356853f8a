/*
 * Writes attributes as mark lines and reads them back. The writer cuts names and values into
 * tokens, each one character or one whole reference, and starts a new line where the value's next
 * token would not fit. The reader is fed line by line from the top of a text; it remembers the
 * value last begun, for continuation lines, and closes for good at the end mark or the first line
 * that is no mark. Lines are written in UTF-8 but read as CP437, so widths are counted in CP437
 * characters.
 */
#include "common/convert/opml_marks.h"

#include "common/host/cp437.h"

namespace {

constexpr std::string_view kHeadMark = "#opml-head ";
constexpr std::string_view kMoreMark = "#opml+";
constexpr std::string_view kAttributeMark = "#opml ";

// One character of a value as a mark writes it, and how many CP437
// characters it takes there.
struct Token {
  std::string bytes;
  // Not the size of bytes: "ä" is two bytes of UTF-8 but one character in CP437.
  std::size_t width;
};

std::string Reference(char32_t ch) {
  return "&#" + std::to_string(static_cast<uint32_t>(ch)) + ";";
}

Token TokenFor(char32_t ch) {
  if (ch == '&') return {"&amp;", 5};
  const int code = ExactCp437Code(ch);
  // A line feed fails here and becomes "&#10;", so a value cannot break its mark line.
  if (ch >= 0x20 && code > 0 && !IsCp437TextControl(static_cast<uint8_t>(code))) {
    return {EncodeUtf8(ch), 1};
  }
  std::string reference = Reference(ch);
  const std::size_t width = reference.size();
  return {std::move(reference), width};
}

std::vector<Token> Tokens(std::string_view utf8) {
  std::vector<Token> tokens;
  while (!utf8.empty()) {
    const Utf8Step step = DecodeUtf8(utf8);
    if (step.status != Utf8Step::Ok) {
      tokens.push_back(TokenFor(U'\uFFFD'));
      utf8.remove_prefix(1);
      continue;
    }
    tokens.push_back(TokenFor(step.ch));
    utf8.remove_prefix(step.length);
  }
  return tokens;
}

// The value of a mark line: CP437 as the screen shows it, with the
// references and "&amp;" read.
void AppendDecoded(std::string& out, std::string_view cp437) {
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    if (cp437[i] == '&') {
      if (cp437.substr(i, 5) == "&amp;") {
        out += '&';
        i += 4;
        continue;
      }
      if (cp437.substr(i, 2) == "&#") {
        const bool hex = i + 2 < cp437.size() && (cp437[i + 2] == 'x' || cp437[i + 2] == 'X');
        std::size_t at = i + (hex ? 3 : 2);
        uint32_t value = 0;
        std::size_t digits = 0;
        // Eight digits at most keep value within 32 bits, even for FFFFFFFF in hex.
        for (; at < cp437.size() && digits < 8; ++at, ++digits) {
          const char c = cp437[at];
          int digit = -1;
          if (c >= '0' && c <= '9') digit = c - '0';
          if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
          if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
          if (digit < 0) break;
          value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
        }
        // Anything else, such as "&#;" or a surrogate, falls through, and its "&" is kept as a
        // plain character.
        if (digits > 0 && at < cp437.size() && cp437[at] == ';' && value <= 0x10FFFF &&
            !(value >= 0xD800 && value <= 0xDFFF)) {
          out += EncodeUtf8(static_cast<char32_t>(value));
          i = at;
          continue;
        }
      }
    }
    out += EncodeUtf8(Cp437ToUnicode(static_cast<uint8_t>(cp437[i])));
  }
}

}  // namespace

void AppendOpmlMark(std::string& out, std::string_view name, std::string_view value, bool head) {
  std::string line(head ? kHeadMark : kAttributeMark);
  std::size_t width = line.size();
  for (const Token& token : Tokens(name)) {
    line += token.bytes;
    width += token.width;
  }
  line += '=';
  ++width;
  const std::vector<Token> tokens = Tokens(value);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // A blank that would end the line is written as a reference, which
    // nothing trims.
    const bool endsLine =
        i + 1 == tokens.size() || width + tokens[i].width + tokens[i + 1].width > kMaxOpmlMarkLine;
    // At width 250 with a token five wide to follow, the blank would end the line (250 + 1 + 5 >
    // 255); as a reference it fills the line to exactly 255.
    const Token token = endsLine && tokens[i].bytes == " " ? Token{"&#32;", 5} : tokens[i];
    if (width + token.width > kMaxOpmlMarkLine) {
      out += line;
      out += '\n';
      line = kMoreMark;
      width = line.size();
      // At i = 0 this wraps around, and the loop's ++i brings it back to 0. The token fits next
      // time: the longest reference has 10 characters, and the new line holds 6.
      --i;  // this token again, at the start of the new line
      continue;
    }
    line += token.bytes;
    width += token.width;
  }
  out += line;
  out += '\n';
}

void AppendOpmlMarkEnd(std::string& out) {
  out += kOpmlMark;
  out += '\n';
}

bool OpmlMarkReader::Take(std::string_view line) {
  if (ended_) return false;
  if (line == kOpmlMark) {
    ended_ = true;
    any_ = true;
    return true;
  }
  // After "_note", or with no mark before it, such a line has no value to go on with and fails the
  // tests below, so the note begins there.
  if (line.starts_with(kMoreMark) && last_ != nullptr) {
    AppendDecoded(*last_, line.substr(kMoreMark.size()));
    return true;
  }
  const bool head = line.starts_with(kHeadMark);
  if (!head && !line.starts_with(kAttributeMark)) {
    ended_ = true;
    return false;
  }
  const std::string_view rest = line.substr(head ? kHeadMark.size() : kAttributeMark.size());
  const std::size_t equals = rest.find('=');
  if (equals == std::string_view::npos || equals == 0) {
    ended_ = true;
    return false;
  }
  OpmlAttribute attribute;
  AppendDecoded(attribute.name, rest.substr(0, equals));
  AppendDecoded(attribute.value, rest.substr(equals + 1));
  any_ = true;
  if (head) {
    head_.push_back(std::move(attribute));
    // A push_back may move the earlier elements, so last_ is set anew after each one.
    last_ = &head_.back().value;
  } else if (attribute.name == "text") {
    textRest_ += attribute.value;
    last_ = &textRest_;
  } else if (attribute.name == "_note") {
    emptyNote_ = true;
    last_ = nullptr;
  } else {
    attributes_.push_back(std::move(attribute));
    last_ = &attributes_.back().value;
  }
  return true;
}

bool IsXmlName(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
    // The bytes of a character outside ASCII are in neither class, so a name with "ä" is refused.
    if (!letter && !(i > 0 && other)) return false;
  }
  return true;
}
