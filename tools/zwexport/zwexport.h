// zwexport: writes a project into one document of today: Markdown, an HTML
// page, an OPML outline, a UTF-8 text, or a book as DOCX, ODT, EPUB or PDF,
// told by the output's extension.
#pragma once

#include <string>
#include <vector>

#include "common/project/tree_store.h"
#include "common/ui/window.h"
#include "tools/zwexport/document_writers.h"

namespace zwexport {

// The progress window of an export, open while it lives: cleared screen,
// the window centred, the terminal taken over with fullScreen. Nothing is
// shown when show is false (nothing to export).
class ProgressWindow {
 public:
  ProgressWindow(bool show, bool fullScreen);
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

 private:
  WindowHandle window_;
  bool fullScreen_;
  bool shown_;
};

// The topics of the tree in pre-order with their levels and heading numbers.
std::vector<ExportTopic> CollectTopics(TreeStore tree);

// The whole program: args are the command-line arguments without the
// program name. With fullScreen a progress window is shown on the terminal
// while the texts are read. Messages go to the console as plain lines.
// Returns the exit code: 0 done, 1 failed (the output file is then not
// left behind). Called by one of the names zwdocx, zwodt, zwepub or zwpdf
// (programName, as the system started it), the program writes that format
// next to the project: [PROJEKT] [OPTIONEN] without an output name.
int RunZwExport(const std::vector<std::string>& args, bool fullScreen,
                const std::string& programName = "zwexport");

}  // namespace zwexport
