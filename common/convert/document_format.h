// The formats of documents for other programs, told by a file's extension.
#pragma once

#include <string_view>

enum class DocumentFormat { Unknown, Markdown, Html, Opml, Text };

// By the extension after the last point of the name, in any letter case:
// .md and .markdown, .html and .htm, .opml, .txt.
DocumentFormat FormatOfPath(std::string_view path);
