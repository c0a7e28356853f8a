// The export of a project as a book: DOCX, ODT, EPUB or PDF, with a title
// page, the contents, numbered headings and the texts, written through the
// one replace path.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/project/tree_store.h"
#include "tools/zwexport/book_writer.h"
#include "tools/zwexport/document_writers.h"

namespace zwexport {

// The book formats by the output's extension (any case).
std::optional<book::BookFormat> BookFormatOfPath(const std::string& path);
// The extension a book format's file gets: ".docx" ...
const char* BookExtension(book::BookFormat format);

// The choices of the command line, CP437.
struct BookOptions {
  std::string part;    // --teil: a topic's number
  std::string from;    // --ab: a topic's heading
  std::string title;   // --titel; empty: the project's name
  std::string author;  // --autor
  bool numbers = true;
  bool contents = true;
  bool typography = true;
};

// The topics to export: the whole project, or the topic that --teil or --ab
// names with everything below it, its level made 1 (its numbers stay those
// of the whole document). False, with a message in error, when no topic
// matches.
bool SelectTopics(std::vector<ExportTopic>& topics, const BookOptions& options, std::string& error);

struct BookJob {
  book::BookFormat format = book::BookFormat::Docx;
  std::string projectPath;  // directory prefix and name of the project files
  std::string outputPath;
  BookOptions options;
  std::string typesetter = "groff";
};

// Loads the project, exports it and reports on the console. With
// fullScreen a progress window shows each text as it is read. Returns the
// exit code: 0 done, 1 failed (an earlier file of the output's name is then
// as it was).
int RunBookExport(const BookJob& job, bool fullScreen);

}  // namespace zwexport
