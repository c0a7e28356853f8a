// zwimport: builds a new project in the current folder from a Markdown or
// OPML document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/zwimport/imported_topic.h"

namespace zwimport {

// The largest document read.
constexpr std::size_t kMaxSourceBytes = 256u << 20;

// The outline of a document by its format (the path's extension). False
// with the message for the console (CP437) when it cannot be read. ready,
// where given, is told a Markdown document's texts as ReadMarkdown tells
// them.
bool ReadDocument(const std::string& path, ImportedOutline& outline, std::string& message,
                  const TextReady& ready = {});

// The whole program: args are the command-line arguments without the
// program name. Messages go to the console as plain lines. Returns the exit
// code: 0 done, 1 failed (nothing was made then).
int RunZwImport(const std::vector<std::string>& args, bool fullScreen);

}  // namespace zwimport
