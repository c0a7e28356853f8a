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

void AppendJoinedPiece(std::string& out, std::string_view piece, JoinedLine& line) {
  if (!piece.empty()) line.empty = false;
  std::size_t at = 0;
  while (at < piece.size()) {
    if (piece[at] == ' ') {
      // A run of blanks, also one that goes on from the piece before, is
      // one blank.
      if (!line.lastBlank) out += ' ';
      line.lastBlank = true;
      at = piece.find_first_not_of(' ', at);
      if (at == std::string_view::npos) break;
      continue;
    }
    std::size_t blank = piece.find(' ', at);
    if (blank == std::string_view::npos) blank = piece.size();
    out.append(piece.substr(at, blank - at));
    line.lastBlank = false;
    at = blank;
  }
}

void EndJoinedLine(std::string& out, JoinedLine& line, std::string_view lineEnd) {
  if (line.empty) {
    out += lineEnd;
    out += lineEnd;
  } else if (!line.lastBlank) {
    out += ' ';
  }
  line = {};
}

void AppendJoinedLine(std::string& out, std::string_view line, std::string_view lineEnd) {
  JoinedLine state;
  AppendJoinedPiece(out, line, state);
  EndJoinedLine(out, state, lineEnd);
}
