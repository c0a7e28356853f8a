#include "tools/zwimport/zwimport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "common/convert/document_format.h"
#include "common/host/cp437.h"
#include "common/host/crt.h"
#include "common/host/files.h"
#include "tools/zwimport/markdown_in.h"
#include "tools/zwimport/opml_in.h"
#include "tools/zwimport/project_out.h"
#include "tools/zwimport/texts_ahead.h"

namespace zwimport {

namespace {

// A literal is split after a code such as \x81 when the next letter is a hex digit: in
// "\x81berschrieben" the "be" would be read as part of the code.
const char* const kUsage[] = {
    "ZWEIGWERK-Import: Projekte aus Markdown oder OPML",
    "",
    "Aufruf: ZWIMPORT Quell-Datei Projekt-Name",
    "",
    "Quell-Datei",
    "  ein Markdown-Text (Endung .md) oder eine",
    "  OPML-Gliederung (Endung .opml).",
    "Projekt-Name",
    "  die max. 8-stellige Bezeichnung des neuen",
    "  Projektes, ohne Endung. Es entsteht im",
    "  aktuellen Verzeichnis; ein vorhandenes",
    "  Projekt wird nicht \x81"
    "berschrieben.",
};

// The name of a path without folder and extension, for a first topic.
std::string BaseName(const std::string& path) {
  std::string name =
      path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
  const std::size_t point = name.rfind('.');
  // Only the last extension goes: "docs/plan.v2.md" gives "plan.v2". A name that starts with its
  // only point, such as ".md", is kept whole.
  if (point != std::string::npos && point > 0) name.resize(point);
  return name;
}

enum class ReadWholeResult { Read, Unreadable, TooLarge };

// The whole file, at most kMaxSourceBytes: the size is looked at before a
// byte is read, and a file that grows meanwhile is refused where it passes
// the limit. The bytes are held once, in a block of the file's size.
ReadWholeResult ReadWhole(const std::string& path, std::string& bytes) {
  struct stat st;
  const int fd = OpenFdRead(path, st);
  if (fd < 0) return ReadWholeResult::Unreadable;
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > kMaxSourceBytes) {
    close(fd);
    return ReadWholeResult::TooLarge;
  }
  bytes.assign(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t have = 0;
  ReadWholeResult result = ReadWholeResult::Read;
  char more[1 << 16];
  for (;;) {
    // Into the block while it has room, then behind it (the file grew).
    const bool inBlock = have < bytes.size();
    const ssize_t n =
        inBlock ? read(fd, bytes.data() + have, bytes.size() - have) : read(fd, more, sizeof more);
    if (n < 0) {
      if (errno == EINTR) continue;
      result = ReadWholeResult::Unreadable;
      break;
    }
    if (n == 0) break;
    if (!inBlock) {
      if (bytes.size() + static_cast<std::size_t>(n) > kMaxSourceBytes) {
        result = ReadWholeResult::TooLarge;
        break;
      }
      bytes.append(more, static_cast<std::size_t>(n));
    }
    have += static_cast<std::size_t>(n);
  }
  if (close(fd) != 0 && result == ReadWholeResult::Read) result = ReadWholeResult::Unreadable;
  bytes.resize(have);  // shrunk since
  return result;
}

std::string OutcomeMessage(ProjectBuilder::Outcome outcome, const ProjectBuilder& builder,
                           const std::string& project, const std::string& source) {
  using Outcome = ProjectBuilder::Outcome;
  // builder is asked only for FailedFile, in the two cases that name a file, so a fresh builder
  // will do for BadName.
  switch (outcome) {
    case Outcome::Done:
      return {};
    case Outcome::BadName:
      return "Fehler: Unzul\x84ssiger Projekt-Name \"" + project +
             "\" (1 bis 8 Zeichen, ohne Endung und Verzeichnis)";
    case Outcome::ProjectExists:
      return "Fehler: Das Projekt " + project +
             " gibt es hier schon; es wird nicht \x81"
             "berschrieben";
    case Outcome::NoTopics:
      return "Fehler: In " + source + " steht kein Begriff";
    case Outcome::OutOfMemory:
      return "Fehler: Der verf\x81gbare Speicher reicht nicht f\x81r alle Begriffe";
    case Outcome::FileClash:
      return "Fehler: Die Datei " + builder.FailedFile() +
             " gibt es schon; sie wird nicht \x81"
             "berschrieben. Es wurde nichts angelegt";
    case Outcome::WriteFailed:
      return "Fehler: Die Datei " + builder.FailedFile() +
             " konnte nicht geschrieben werden. Es wurde nichts angelegt";
    case Outcome::Stopped:
      return "Abgebrochen: Es wurde nichts angelegt";
  }
  return {};
}

}  // namespace

bool ReadDocument(const std::string& path, ImportedOutline& outline, std::string& message,
                  const TextReady& ready) {
  const DocumentFormat format = FormatOfPath(path);
  if (format != DocumentFormat::Markdown && format != DocumentFormat::Opml) {
    message = "Fehler: Unbekanntes Format der Quell-Datei (m\x94glich: .md, .opml)";
    return false;
  }
  std::string bytes;
  switch (ReadWhole(path, bytes)) {
    case ReadWholeResult::Read:
      break;
    case ReadWholeResult::TooLarge:
      message = "Fehler: " + path +
                " ist zu gro\xE1 (h\x94"
                "chstens 256 MB)";
      return false;
    case ReadWholeResult::Unreadable:
      message = "Fehler: " + path + " konnte nicht gelesen werden";
      return false;
  }
  // Bytes that are not UTF-8 are Windows-1252 (or Latin-1, its part),
  // as editors of the west wrote them; a document in UTF-16 or UTF-32
  // says so by its byte order mark (the XML parser reads an OPML one).
  const bool wide = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
                    bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4));
  bool converted = false;  // to UTF-8, which need not be checked again
  if (wide && format == DocumentFormat::Markdown) {
    std::string utf8;
    converted = WideToUtf8(bytes, utf8);
    if (converted) bytes = std::move(utf8);
  }
  const bool windows1252 =
      !converted && !(format == DocumentFormat::Opml && wide) && !IsUtf8(bytes);
  if (windows1252) bytes = Windows1252ToUtf8(bytes);
  ReadResult result;
  if (format == DocumentFormat::Markdown) {
    // The first topic is named after the file as the disk spells it, in
    // UTF-8 like the document's own text.
    result = ReadMarkdown(std::move(bytes), BaseName(ResolvePath(path)), outline, {}, ready);
  } else {
    result = ReadOpml(bytes, outline, {.utf8 = windows1252});
  }
  if (windows1252) {
    outline.notes.insert(outline.notes.begin(),
                         "Hinweis: " + path + " ist kein UTF-8; als Windows-1252 gelesen");
  }
  switch (result.status) {
    case ReadResult::Status::Read:
      return true;
    case ReadResult::Status::Malformed:
    case ReadResult::Status::NoOutline:
      message = "Fehler: " + path + " ist keine g\x81ltige OPML-Datei";
      if (result.line > 0) message += " (Zeile " + std::to_string(result.line) + ")";
      return false;
    case ReadResult::Status::OutOfMemory:
      message = "Fehler: Der verf\x81gbare Speicher reicht nicht, um " + path + " zu lesen";
      if (result.line > 0)
        message += " (der Abschnitt ab Zeile " + std::to_string(result.line) + ")";
      message += "; mehr Speicher gibt ZWEIG_HEAP";
      return false;
  }
  return false;
}

int RunZwImport(const std::vector<std::string>& args, bool fullScreen) {
  if (args.size() != 2) {
    for (const char* line : kUsage) CrtWriteLn(line);
    return 1;
  }
  const std::string& source = args[0];
  const std::string& project = args[1];
  if (!IsProjectName(project)) {
    CrtWriteLn(OutcomeMessage(ProjectBuilder::Outcome::BadName, ProjectBuilder(), project, source));
    return 1;
  }
  ImportedOutline outline;
  std::string message;
  // A Markdown document's texts are written while it is still being read
  // (the outline outlives the writing).
  std::optional<TextsAhead> ahead;
  TextReady ready;
  if (FormatOfPath(source) == DocumentFormat::Markdown) {
    ahead.emplace(true);
    ready = [&ahead](std::string_view text) { ahead->Add(text); };
  }
  if (!ReadDocument(source, outline, message, ready)) {
    CrtWriteLn(message);
    return 1;
  }
  for (const std::string& note : outline.notes) CrtWriteLn(note);
  ProjectBuilder builder;
  ProjectBuilder::Outcome outcome = builder.Plan(outline, project);
  if (outcome == ProjectBuilder::Outcome::Done) {
    outcome = builder.Write(fullScreen, ahead ? &*ahead : nullptr);
  }
  for (const std::string& note : builder.Notes()) CrtWriteLn(note);
  if (outcome != ProjectBuilder::Outcome::Done) {
    CrtWriteLn(OutcomeMessage(outcome, builder, project, source));
    return 1;
  }
  return 0;
}

}  // namespace zwimport
