// The kind of a project's texts: plain texts, which the formatter fills and
// the exports escape, or Markdown texts, which keep their blocks and which
// the exports render. Kept beside the project in NAME.ZWT, a text file of
// "Name=Wert" lines in the manner of zweig.ini:
//
//   ; ZWEIGWERK: Art der Texte dieses Projektes
//   Textart=Markdown
//
// "Textart" takes "Markdown" or "Text" (any case; "md" and "plain" are read
// too). A project without the file, or whose file names no kind, has plain
// texts. Lines the reader does not know are kept when the file is written
// again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class TextKind { Plain, Markdown };

// The text-kind file of pathAndName (a directory prefix and a project name):
// pathAndName + ".ZWT", the name spelt in upper case as the project's files.
std::string TextKindPath(std::string_view pathAndName);

struct TextKindFile {
  TextKind kind = TextKind::Plain;
  // False when a file is there that could not be read whole (unreadable, a
  // read error, longer than the reader takes, not a regular file): kind is
  // then what was read of it, and the file is never written over.
  bool readable = true;
  // The lines read, kept for writing the file again.
  std::vector<std::string> lines;
};

// Reads the text-kind file of pathAndName: at most 64 lines of at most 255
// characters. A missing file is plain texts and readable.
[[nodiscard]] TextKindFile ReadTextKindFile(std::string_view pathAndName);
// The kind alone; plain for a missing file.
[[nodiscard]] TextKind ReadTextKind(std::string_view pathAndName);

// Writes kind into the text-kind file of pathAndName through the scratch
// file and a rename, keeping the other lines of the file found there. False
// when nothing was written: that file could not be read whole, or a write
// failed (the file is then as it was).
[[nodiscard]] bool WriteTextKind(std::string_view pathAndName, TextKind kind);

// The bytes WriteTextKind writes where no text-kind file is, for a program
// that makes a new project's files itself.
std::string NewTextKindFileBytes(TextKind kind);

// How the kind is named in the file and on the screen: "Markdown", "Text".
std::string_view TextKindName(TextKind kind);
