/*
 * Tells a document's format from its path alone, without opening the file, and answers Unknown for
 * whatever it does not recognise.
 */
#include "common/convert/document_format.h"

#include <string>

DocumentFormat FormatOfPath(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  const std::size_t point = path.rfind('.');
  // A name that only begins with a point has no extension: .md is Unknown, notes.md is Markdown.
  if (point == std::string_view::npos || point == 0) return DocumentFormat::Unknown;
  std::string extension(path.substr(point + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (extension == "md" || extension == "markdown") return DocumentFormat::Markdown;
  if (extension == "html" || extension == "htm") return DocumentFormat::Html;
  if (extension == "opml") return DocumentFormat::Opml;
  if (extension == "txt") return DocumentFormat::Text;
  return DocumentFormat::Unknown;
}
