/*
 * Runs the import from the command line: checks the arguments, reads the source with the reader
 * that fits its extension, and hands the outline to a ProjectBuilder for Plan and then Write. Each
 * step runs only if the one before succeeded, and a failure ends in one console line and exit code
 * 1. Message texts are in CP437, while the outline stays in UTF-8 until the builder converts it.
 */
#include "tools/zwimport/zwimport.h"

#include <cstdio>

#include "common/convert/document_format.h"
#include "common/host/crt.h"
#include "common/host/files.h"
#include "tools/zwimport/markdown_in.h"
#include "tools/zwimport/opml_in.h"
#include "tools/zwimport/project_out.h"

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

// The whole file, at most kMaxSourceBytes. Empty optional on failure.
bool ReadWhole(const std::string& path, std::string& bytes, bool& tooLarge) {
  tooLarge = false;
  std::FILE* file = OpenFileRead(path);
  if (file == nullptr) return false;
  bytes.clear();
  char buffer[1 << 16];
  bool ok = true;
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
    // Tested before appending, so bytes never grows beyond the limit; a file of exactly
    // kMaxSourceBytes is still accepted.
    if (bytes.size() + n > kMaxSourceBytes) {
      tooLarge = true;
      ok = false;
      break;
    }
    bytes.append(buffer, n);
    // A short read means the end of the file or an error, and ferror tells which. On false, bytes
    // may hold part of the file.
    if (n < sizeof buffer) {
      ok = std::ferror(file) == 0;
      break;
    }
  }
  if (std::fclose(file) != 0) ok = false;
  return ok;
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

bool ReadDocument(const std::string& path, ImportedOutline& outline, std::string& message) {
  const DocumentFormat format = FormatOfPath(path);
  if (format != DocumentFormat::Markdown && format != DocumentFormat::Opml) {
    message = "Fehler: Unbekanntes Format der Quell-Datei (m\x94glich: .md, .opml)";
    return false;
  }
  std::string bytes;
  bool tooLarge = false;
  if (!ReadWhole(path, bytes, tooLarge)) {
    // tooLarge separates a file over the limit from one that could not be opened or read.
    message = tooLarge ? "Fehler: " + path +
                             " ist zu gro\xE1 (h\x94"
                             "chstens 256 MB)"
                       : "Fehler: " + path + " konnte nicht gelesen werden";
    return false;
  }
  if (format == DocumentFormat::Markdown) {
    // The first topic is named after the file as the disk spells it, in
    // UTF-8 like the document's own text.
    outline = ReadMarkdown(bytes, BaseName(ResolvePath(path)));
    return true;
  }
  int errorLine = 0;
  if (!ReadOpml(bytes, outline, errorLine)) {
    message = "Fehler: " + path + " ist keine g\x81ltige OPML-Datei";
    // Zero means well-formed XML without opml/body, where there is no line to name.
    if (errorLine > 0) message += " (Zeile " + std::to_string(errorLine) + ")";
    return false;
  }
  return true;
}

int RunZwImport(const std::vector<std::string>& args, bool fullScreen) {
  if (args.size() != 2) {
    for (const char* line : kUsage) CrtWriteLn(line);
    return 1;
  }
  const std::string& source = args[0];
  const std::string& project = args[1];
  // Plan checks the name as well; testing it here reports a bad one before a possibly large source
  // is read.
  if (!IsProjectName(project)) {
    CrtWriteLn(OutcomeMessage(ProjectBuilder::Outcome::BadName, ProjectBuilder(), project, source));
    return 1;
  }
  ImportedOutline outline;
  std::string message;
  if (!ReadDocument(source, outline, message)) {
    CrtWriteLn(message);
    return 1;
  }
  // The builder keeps a pointer to outline, which therefore has to be declared first and outlive
  // it.
  ProjectBuilder builder;
  ProjectBuilder::Outcome outcome = builder.Plan(outline, project);
  if (outcome == ProjectBuilder::Outcome::Done) outcome = builder.Write(fullScreen);
  // Printed only now because Write may have had the full screen until here. The notes also appear
  // when writing failed.
  for (const std::string& note : builder.Notes()) CrtWriteLn(note);
  if (outcome != ProjectBuilder::Outcome::Done) {
    CrtWriteLn(OutcomeMessage(outcome, builder, project, source));
    return 1;
  }
  return 0;
}

}  // namespace zwimport
