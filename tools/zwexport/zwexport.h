// zwexport: writes a project into one document of today: Markdown, an HTML
// page, an OPML outline or a UTF-8 text, told by the output's extension.
#pragma once

#include <string>
#include <vector>

#include "common/project/tree_store.h"
#include "tools/zwexport/document_writers.h"

namespace zwexport {

// The topics of the tree in pre-order with their levels and heading numbers.
std::vector<ExportTopic> CollectTopics(TreeStore tree);

// The whole program: args are the command-line arguments without the
// program name. With fullScreen a progress window is shown on the terminal
// while the texts are read. Messages go to the console as plain lines.
// Returns the exit code: 0 done, 1 failed (the output file is then not
// left behind).
int RunZwExport(const std::vector<std::string>& args, bool fullScreen);

}  // namespace zwexport
