// zwword: writes the texts of a project, each under its heading and in the
// order of the outline, into one plain text file for a word processor.
#pragma once

#include <string>
#include <vector>

#include "common/project/tree_store.h"

namespace zwword {

// Writes the export of the loaded tree into outputPath (created or
// replaced). When the root has topics, the screen is cleared and a progress
// window shows each file; with fullScreen the terminal is taken over for that
// window and handed back afterwards. A key pressed during the walk stops it
// after the current file. Returns true when the export failed: the output
// could not be created or written, a linked file could not be read to its
// end, or the walk was stopped. The output replaces a file of its name only
// when it is complete or the walk was stopped (then with what was written
// so far); after a write or read error a file of that name stays as it was
// and no other file is left.
bool ExportProject(TreeStore tree, const std::string& outputPath, bool fullScreen);

// The whole program: args are the command-line arguments without the
// program name. Messages go to the console as plain lines. Returns the exit
// code: 0, or kExitFailed when the project could not be loaded, the export
// failed, the call was wrong, or the output would replace one of the
// project's own files (a linked text, NAME.TRE or NAME.TIN), which is then
// left alone.
int RunZwWord(const std::vector<std::string>& args, bool fullScreen);

}  // namespace zwword
