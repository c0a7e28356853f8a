// install: the package installer. One form asks for four paths (the
// package's folder, the program, batch and projects directories); after a
// confirmation the missing directories are made, the package's files are
// copied and its two unpacking programs are run.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/ui/keyboard.h"

namespace install {

constexpr std::size_t kCopyBufferSize = 65521;

struct InstallPaths {
  std::string source;    // where the package lies
  std::string program;   // the programs
  std::string batch;     // the batch file
  std::string projects;  // the projects; the documentation goes below it into DOKU
};

// The host defaults: the folder holding the running program, $HOME/zweig
// twice and $HOME/projects.
InstallPaths DefaultPaths();

// Applied after each edit of a path: "\" becomes "/" and final separators
// go. The case stays as typed.
void CleanPath(std::string& path);

// A directory exists when a search for any entry inside it finds one.
bool DirectoryFound(const std::string& dir);
// Creates path and every missing directory above it, leftmost first.
void MakePath(const std::string& path);
// Copies source to target through the copy buffer (which must be
// allocated); the copy replaces an earlier target only when it is complete.
// A source that is missing (not in the package) or that is the target
// itself is left alone. False when the target could not be written: it is
// then as it was.
bool CopyFile(const std::string& source, const std::string& target);

// The form over the four paths; returns KeyEnter or KeyEsc.
KeyCode RunInstallForm(InstallPaths& paths);
// Directories, copies and the two unpacking programs, with progress lines;
// a file that cannot be copied gets a line of its own. The result tells
// whether every file was copied, whether both unpacking programs could be
// started (only the second one says so when it cannot) and whether both
// ended with status 0, having unpacked everything.
struct InstallResult {
  bool copied = true;
  bool started = true;
  bool unpacked = true;
  bool Complete() const { return copied && started && unpacked; }
};
InstallResult Install(const InstallPaths& paths);

// The whole program, starting from the given paths. Returns the exit code:
// 0 (also when the form is left with Esc), or kExitFailed when memory ran
// short, a file could not be copied, or an unpacking program could not be
// started or ended with another status than 0. An installation that is not
// complete ends with its own line instead of the success message.
int RunInstall(const InstallPaths& defaults);

// Every line the installer has written, in order, so that they can be shown
// again once the full screen is gone.
const std::vector<std::string>& Transcript();

// Program-start state. For tests.
void ResetInstall();

}  // namespace install
