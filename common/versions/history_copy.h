// A copy of the history off the machine: pushed to a git remote (a server
// reached by ssh or https, or a folder on another disk) through libgit2,
// with the user's own git configuration and credentials: an ssh agent or
// the key files ~/.ssh/id_ed25519 and ~/.ssh/id_rsa without a passphrase
// for ssh, git's credential helpers (through "git credential fill", which
// never asks on the terminal) for https.
#pragma once

#include <functional>
#include <string>

#include "common/versions/history.h"

namespace versions {

struct [[nodiscard]] CopyResult {
  bool ok = false;
  std::string note;  // CP437, one line: what went wrong
};

// Called now and then during a transfer; true stops it.
using StopCheck = std::function<bool()>;

// A remote that is a plain path (no "scheme://" and no "host:path"): a
// folder, made as an empty bare repository when it is not there yet.
bool IsFolderRemote(const std::string& remote);

// Pushes the branch of snapshots and the tags to remote. A remote whose
// branch holds snapshots this history does not know (another project's, or
// from before this history was made anew) is not written over: only a
// branch that this history pushed last, or one it continues, is replaced.
CopyResult PushHistory(History& history, const std::string& remote, const StopCheck& stop = {});

// Fetches the history at remote into hostPath, a folder that is not there
// yet, as a bare repository of its own.
CopyResult FetchHistory(const std::string& remote, const std::string& hostPath,
                        const StopCheck& stop = {});

}  // namespace versions
