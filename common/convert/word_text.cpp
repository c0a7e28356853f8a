#include "common/convert/word_text.h"

void AppendHeadingBlock(std::string& out, std::string_view heading, std::string_view lineEnd) {
  out += heading;
  out += lineEnd;
  out += lineEnd;
}

void AppendVerbatimLine(std::string& out, std::string_view line, std::string_view lineEnd) {
  out += line;
  out += lineEnd;
}

void AppendJoinedLine(std::string& out, std::string_view line, std::string_view lineEnd) {
  if (line.empty()) {
    out += lineEnd;
    out += lineEnd;
    return;
  }
  // Copy up to and including each blank, then skip the blanks after it.
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t blank = line.find(' ', at);
    if (blank == std::string_view::npos) {
      out.append(line.substr(at));
      break;
    }
    out.append(line.substr(at, blank + 1 - at));
    at = line.find_first_not_of(' ', blank + 1);
    if (at == std::string_view::npos) break;
  }
  if (out.back() != ' ') out += ' ';
}
