#include "zweig/spell/markdown_mask.h"

#include <string_view>

namespace {

constexpr std::size_t kCodeIndent = 4;

void Blank(std::string& line, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to && i < line.size(); ++i) line[i] = ' ';
}

bool IsBlankLine(const std::string& line) {
  return line.find_first_not_of(" \t") == std::string::npos;
}

// Columns of indentation (a tab to the next multiple of four) from
// column start at line[at] on.
std::size_t ColumnsFrom(const std::string& line, std::size_t& at, std::size_t start) {
  std::size_t columns = start;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
    columns = line[at] == '\t' ? (columns / 4 + 1) * 4 : columns + 1;
    ++at;
  }
  return columns;
}

// The indentation of a line, in columns; firstChar: its first other
// character.
std::size_t Indent(const std::string& line, std::size_t& firstChar) {
  firstChar = 0;
  return ColumnsFrom(line, firstChar, 0);
}

std::size_t RunLength(const std::string& line, std::size_t at, char c) {
  std::size_t n = 0;
  while (at + n < line.size() && line[at + n] == c) ++n;
  return n;
}

bool StartsWith(std::string_view s, std::size_t at, std::string_view prefix) {
  return s.substr(at, prefix.size()) == prefix;
}

// Code spans: a run of backticks up to the next run of the same length.
void MaskCodeSpans(std::string& line) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] != '`') {
      ++i;
      continue;
    }
    const std::size_t open = RunLength(line, i, '`');
    std::size_t j = i + open;
    std::size_t close = std::string::npos;
    while (j < line.size()) {
      if (line[j] == '`') {
        const std::size_t run = RunLength(line, j, '`');
        if (run == open) {
          close = j;
          break;
        }
        j += run;
      } else {
        ++j;
      }
    }
    if (close == std::string::npos) {
      i += open;  // no closing run: plain backticks
      continue;
    }
    Blank(line, i, close + open);
    i = close + open;
  }
}

// The address of "](...)": up to the bracket that closes it.
void MaskLinkTargets(std::string& line) {
  std::size_t i = 0;
  while ((i = line.find("](", i)) != std::string::npos) {
    std::size_t j = i + 2;
    int depth = 1;
    while (j < line.size() && depth > 0) {
      if (line[j] == '(') ++depth;
      if (line[j] == ')') --depth;
      if (depth > 0) ++j;
    }
    Blank(line, i + 2, j);
    i = j;
  }
}

// "<...>" without blanks inside: an autolink or an HTML tag.
void MaskAngles(std::string& line) {
  std::size_t i = 0;
  while ((i = line.find('<', i)) != std::string::npos) {
    const std::size_t close = line.find('>', i + 1);
    if (close == std::string::npos) return;
    const std::string_view inside(line.data() + i + 1, close - i - 1);
    const bool tag = !inside.empty() && ((inside[0] >= 'a' && inside[0] <= 'z') ||
                                         (inside[0] >= 'A' && inside[0] <= 'Z') ||
                                         inside[0] == '/' || inside[0] == '!');
    const bool address = inside.find_first_of(" \t") == std::string_view::npos &&
                         inside.find_first_of(":@") != std::string_view::npos;
    if (tag || address) {
      Blank(line, i, close + 1);
      i = close + 1;
    } else {
      ++i;
    }
  }
}

// Web addresses written out: up to the next blank.
void MaskBareAddresses(std::string& line) {
  for (std::string_view start : {"http://", "https://", "www."}) {
    std::size_t i = 0;
    while ((i = line.find(start, i)) != std::string::npos) {
      if (i > 0 && line[i - 1] != ' ' && line[i - 1] != '(' && line[i - 1] != '"') {
        i += start.size();
        continue;
      }
      std::size_t end = line.find_first_of(" \t", i);
      if (end == std::string::npos) end = line.size();
      Blank(line, i, end);
      i = end;
    }
  }
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The length of the character reference at i ("&amp;", "&#8212;",
// "&#x2014;"), 0 when none begins there.
std::size_t EntityLength(std::string_view line, std::size_t i) {
  if (line[i] != '&') return 0;
  std::size_t j = i + 1;
  std::size_t most = 32;  // a name's characters
  bool (*accepted)(char) = nullptr;
  if (j < line.size() && line[j] == '#') {
    ++j;
    if (j < line.size() && (line[j] == 'x' || line[j] == 'X')) {
      ++j;
      accepted = IsHexDigit, most = 6;
    } else {
      accepted = IsDigit, most = 7;
    }
  } else if (j < line.size() && IsAsciiLetter(line[j])) {
    accepted = [](char c) { return IsAsciiLetter(c) || IsDigit(c); };
  } else {
    return 0;
  }
  const std::size_t from = j;
  while (j < line.size() && j - from < most && accepted(line[j])) ++j;
  if (j == from || j >= line.size() || line[j] != ';') return 0;
  return j + 1 - i;
}

// Character references stand for one character; their names are no words.
void MaskEntities(std::string& line) {
  for (std::size_t i = line.find('&'); i != std::string::npos; i = line.find('&', i + 1)) {
    const std::size_t length = EntityLength(line, i);
    Blank(line, i, i + length);
  }
}

// "[Name]: Adresse" at the start of a line (up to three blanks in).
bool MaskReference(std::string& line, std::size_t firstChar) {
  if (firstChar >= line.size() || line[firstChar] != '[') return false;
  const std::size_t close = line.find("]:", firstChar);
  if (close == std::string::npos) return false;
  Blank(line, close + 2, line.size());
  return true;
}

// "***", "- - -", "___": a break, no list item.
bool IsThematicBreak(const std::string& line, std::size_t first) {
  if (first >= line.size()) return false;
  const char c = line[first];
  if (c != '-' && c != '*' && c != '_') return false;
  std::size_t count = 0;
  for (std::size_t i = first; i < line.size(); ++i) {
    if (line[i] == c) {
      ++count;
    } else if (line[i] != ' ' && line[i] != '\t') {
      return false;
    }
  }
  return count >= 3;
}

// The length of a list item's marker at line[at] ("-", "*", "+", "12.",
// "3)") followed by a blank or the line's end; 0 when none begins there.
std::size_t ListMarkerLength(const std::string& line, std::size_t at) {
  std::size_t end = at;
  if (at < line.size() && (line[at] == '-' || line[at] == '*' || line[at] == '+')) {
    end = at + 1;
  } else {
    while (end < line.size() && end - at < 9 && line[end] >= '0' && line[end] <= '9') ++end;
    if (end == at || end >= line.size() || (line[end] != '.' && line[end] != ')')) return 0;
    ++end;
  }
  if (end < line.size() && line[end] != ' ' && line[end] != '\t') return 0;
  return end - at;
}

bool StartsFence(const std::string& line, std::size_t at) {
  if (at >= line.size() || (line[at] != '`' && line[at] != '~')) return false;
  const char c = line[at];
  const std::size_t run = RunLength(line, at, c);
  return run >= 3 && (c == '~' || line.find('`', at + run) == std::string::npos);
}

}  // namespace

bool MarkdownMask::OpenFence(const std::string& line, std::size_t at, std::size_t base) {
  if (!StartsFence(line, at)) return false;
  fence_ = line[at];
  fenceLength_ = RunLength(line, at, fence_);
  fenceBase_ = base;
  return true;
}

void MarkdownMask::Apply(std::string& line) {
  std::size_t first = 0;
  const std::size_t indent = Indent(line, first);
  const bool blank = IsBlankLine(line);
  if (fence_ != 0) {
    if (!blank && indent < fenceBase_) {
      // The list item that held the block ends, and the block with it.
      fence_ = 0;
    } else {
      // Inside a fenced block: a run of the fence's character, at least as
      // long, and nothing else closes it.
      const std::size_t run = RunLength(line, first, fence_);
      if (indent < fenceBase_ + kCodeIndent && run >= fenceLength_ &&
          line.find_first_not_of(" \t", first + run) == std::string::npos) {
        fence_ = 0;
      }
      Blank(line, 0, line.size());
      paragraph_ = false;
      return;
    }
  }
  if (blank) {
    paragraph_ = false;
    return;
  }
  const bool startsBlock = ListMarkerLength(line, first) > 0 || IsThematicBreak(line, first) ||
                           StartsFence(line, first) || StartsWith(line, first, "#");
  // A paragraph's line may go on at any indentation (a lazy line); any other
  // line closes the list items it is not indented into.
  if (!(paragraph_ && !startsBlock)) {
    while (!items_.empty() && indent < items_.back()) items_.pop_back();
  }
  const std::size_t base = items_.empty() ? 0 : items_.back();
  const std::size_t relative = indent >= base ? indent - base : 0;
  if (paragraph_ && !startsBlock) {
    // Goes on with the paragraph.
  } else if (relative >= kCodeIndent) {
    Blank(line, 0, line.size());
    paragraph_ = false;
    return;
  } else if (IsThematicBreak(line, first)) {
    paragraph_ = false;
    return;
  } else {
    // List items, one in another ("- 1. Wort"), each opening at its marker.
    std::size_t at = first;
    std::size_t column = indent;
    bool item = false;
    while (std::size_t marker = ListMarkerLength(line, at)) {
      if (IsThematicBreak(line, at)) break;
      at += marker;
      column += marker;
      std::size_t content = at;
      const std::size_t contentColumn = ColumnsFrom(line, content, column);
      // Content five or more columns in is code in the item: the item's
      // text starts one blank behind its marker.
      const bool codeInItem = content < line.size() && contentColumn - column > kCodeIndent;
      items_.push_back(content >= line.size() || codeInItem ? column + 1 : contentColumn);
      item = true;
      if (codeInItem) {
        Blank(line, 0, line.size());
        paragraph_ = false;
        return;
      }
      at = content;
      column = contentColumn;
    }
    if (OpenFence(line, at, item ? items_.back() : base)) {
      Blank(line, 0, line.size());
      paragraph_ = false;
      return;
    }
    if (!item && MaskReference(line, first)) {
      paragraph_ = false;
      return;
    }
    Blank(line, first, at);  // the markers
    if (item && at >= line.size()) {
      paragraph_ = false;
      return;
    }
    first = at;
  }
  MaskCodeSpans(line);
  MaskEntities(line);
  MaskLinkTargets(line);
  MaskAngles(line);
  MaskBareAddresses(line);
  paragraph_ = !StartsWith(line, first, "#");
}
