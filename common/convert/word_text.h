// The pieces of a text for a word processor: each text under its heading,
// either line by line or with the lines of each paragraph run together so
// that the word processor flows them itself.
#pragma once

#include <string>
#include <string_view>

// The heading line and one empty line.
void AppendHeadingBlock(std::string& out, std::string_view heading,
                        std::string_view lineEnd = "\r\n");
// One line of a text copied as it is.
void AppendVerbatimLine(std::string& out, std::string_view line, std::string_view lineEnd = "\r\n");
// One line of a text run together with its paragraph: runs of blanks become
// one blank and the line ends in one blank; an empty line ends the paragraph
// (two line ends).
void AppendJoinedLine(std::string& out, std::string_view line, std::string_view lineEnd = "\r\n");
// The same for a line that comes in pieces (a line too long to be held):
// each piece in turn, then the end of the line. line carries what the pieces
// before left.
struct JoinedLine {
  bool empty = true;       // no character of the line yet
  bool lastBlank = false;  // the last character put out is a blank
};
void AppendJoinedPiece(std::string& out, std::string_view piece, JoinedLine& line);
void EndJoinedLine(std::string& out, JoinedLine& line, std::string_view lineEnd = "\r\n");
