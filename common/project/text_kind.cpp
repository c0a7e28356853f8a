/*
 * Keeps the kind of a project's texts as a Textart line in a side file. Reading goes through all
 * its lines and takes the last one with a known value. Writing starts from the lines just read and
 * changes only the Textart lines, so other lines survive, and it gives up when the file was not
 * readable.
 */
#include "common/project/text_kind.h"

#include <cstddef>
#include <utility>

#include "common/host/cp437.h"
#include "common/project/side_files.h"

namespace {

constexpr std::size_t kMaxLines = 64;
constexpr std::size_t kMaxLineLength = 255;
constexpr char kKindName[] = "TEXTART";  // upper-cased for comparing
constexpr char kKindKey[] = "Textart";
constexpr char kHeader[] = "; ZWEIGWERK: Art der Texte dieses Projektes";

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The value of a "Textart=..." line, upper-cased; false for another line.
bool KindValue(std::string_view line, std::string& value) {
  // Only the first "=" splits the line: " textart = md " gives the value "MD".
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  if (Cp437UpperCase(Trimmed(line.substr(0, eq))) != kKindName) return false;
  value = Cp437UpperCase(Trimmed(line.substr(eq + 1)));
  return true;
}

// The kind a value names; false when it names none.
bool ParseKind(const std::string& value, TextKind& kind) {
  if (value == "MARKDOWN" || value == "MD") {
    kind = TextKind::Markdown;
  } else if (value == "TEXT" || value == "PLAIN") {
    kind = TextKind::Plain;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::string TextKindPath(std::string_view pathAndName) {
  return SideFilePath(pathAndName, "zwt");
}

std::string_view TextKindName(TextKind kind) {
  return kind == TextKind::Markdown ? "Markdown" : "Text";
}

TextKindFile ReadTextKindFile(std::string_view pathAndName) {
  SideFileLines read = ReadSideFileLines(TextKindPath(pathAndName), kMaxLines, kMaxLineLength);
  TextKindFile file;
  file.readable = read.readable;
  file.lines = std::move(read.lines);
  for (const std::string& line : file.lines) {
    std::string value;
    TextKind kind = TextKind::Plain;
    // A later valid line overrides an earlier one, while an unknown value changes nothing:
    // Textart=MD followed by Textart=foo stays Markdown.
    if (KindValue(line, value) && ParseKind(value, kind)) file.kind = kind;
  }
  return file;
}

TextKind ReadTextKind(std::string_view pathAndName) {
  return ReadTextKindFile(pathAndName).kind;
}

namespace {

// The lines of the file with kind written into the lines found.
std::vector<std::string> LinesWithKind(std::vector<std::string> lines, TextKind kind) {
  if (lines.empty()) lines.push_back(kHeader);
  const std::string kindLine = std::string(kKindKey) + "=" + std::string(TextKindName(kind));
  bool written = false;
  for (std::string& line : lines) {
    std::string value;
    // The value is not checked here, so lines with an unknown value are replaced too, and
    // duplicates all end up with the same kind.
    if (KindValue(line, value)) {
      line = kindLine;
      written = true;
    }
  }
  if (!written) lines.push_back(kindLine);
  return lines;
}

}  // namespace

bool WriteTextKind(std::string_view pathAndName, TextKind kind) {
  TextKindFile file = ReadTextKindFile(pathAndName);
  if (!file.readable) return false;
  // A file of 64 lines without a Textart line grows to 65 here and is refused below; with one, the
  // count stays the same.
  const std::vector<std::string> lines = LinesWithKind(std::move(file.lines), kind);
  // A file longer than the reader takes would never be read whole again.
  if (lines.size() > kMaxLines) return false;

  return WriteSideFileLines(TextKindPath(pathAndName), lines);
}

std::string NewTextKindFileBytes(TextKind kind) {
  std::string bytes;
  // Starting from no lines gives the header and one Textart line, each ended with CR LF.
  for (const std::string& line : LinesWithKind({}, kind)) bytes += line + "\r\n";
  return bytes;
}
