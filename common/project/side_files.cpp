/*
 * Names the small text files beside a project and reads and writes them as whole lists of lines.
 * Reading stops at the first breach of a limit and clears readable.
 */
#include "common/project/side_files.h"

#include "common/host/cp437.h"
#include "common/host/files.h"
#include "common/host/text_file.h"

std::string SideFilePath(std::string_view pathAndName, std::string_view extension) {
  std::string path(pathAndName);
  path += '.';
  path += extension;
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, base) + Cp437UpperCase(std::string_view(path).substr(base));
}

SideFileLines ReadSideFileLines(const std::string& path, std::size_t maxLines,
                                std::size_t maxLength) {
  SideFileLines file;
  // A missing file returns here still readable; a directory of that name passes on and is marked
  // unreadable below.
  if (!PathExists(path)) return file;
  TextReader reader;
  if (!FileExists(path) || !reader.Open(path)) {
    file.readable = false;
    return file;
  }
  std::string line;
  // One character beyond the limit is asked for, so that an overlong line shows by its size.
  while (reader.ReadLine(line, maxLength + 1)) {
    if (file.lines.size() == maxLines || line.size() > maxLength) {
      file.readable = false;
      break;
    }
    file.lines.push_back(line);
  }
  if (reader.Error()) file.readable = false;
  if (!reader.Close()) file.readable = false;
  return file;
}

bool WriteSideFileLines(const std::string& path, const std::vector<std::string>& lines) {
  TextWriter writer;
  if (!writer.Create(path)) return false;
  for (const std::string& line : lines) writer.WriteLine(line);
  return writer.Close();
}
