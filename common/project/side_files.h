// Files of our own beside a project (NAME.ZWW, NAME.ZWZ, ...): their names
// and the bounded reading of their lines. A side file is a DOS text file;
// one that cannot be read whole is never written over.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// pathAndName (a directory prefix and a project name) + "." + extension,
// the name spelt in upper case as the project's files.
std::string SideFilePath(std::string_view pathAndName, std::string_view extension);

struct SideFileLines {
  std::vector<std::string> lines;
  // False when a file is there that could not be read whole: not a regular
  // file, a read error, more lines or longer lines than the reader takes.
  bool readable = true;
};

// Reads at most maxLines lines of at most maxLength characters. A missing
// file gives no lines and is readable.
[[nodiscard]] SideFileLines ReadSideFileLines(const std::string& path, std::size_t maxLines,
                                              std::size_t maxLength);
// Writes the lines (each with CR LF) through the scratch file and a rename.
// False when the file was not replaced.
[[nodiscard]] bool WriteSideFileLines(const std::string& path,
                                      const std::vector<std::string>& lines);
