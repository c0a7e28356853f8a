/*
 * Copies a history to a git remote and back through libgit2. Push and fetch each work through an
 * anonymous remote, so no remote is written to the repository's configuration, and hand one
 * Transfer to the callbacks, which count credential tries, keep the answer of the stop check and
 * collect a refused ref in it. A push connects once just to read the remote's branch tip, decides
 * from it whether to refuse, push or force, and then pushes. Problems come back as a one-line
 * note.
 */
#include "common/versions/history_copy.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "common/host/cp437.h"
#include "common/host/process.h"
#include "common/versions/history_lock.h"

namespace versions {

namespace {

// Tip of the last copy that went through. It lies outside the branch and refs/tags/, so the
// refspecs of a push do not carry it to the remote.
constexpr char kPushedRef[] = "refs/zweigwerk/kopie";
constexpr int kMaxCredentialTries = 4;

struct Transfer {
  const StopCheck* stop = nullptr;
  int tries = 0;
  bool stopped = false;
  std::string rejected;  // a ref the remote refused, with its reason
  // Name and password from git's credential helpers, to be approved once
  // they worked.
  std::string helperUrl, helperAnswer;
};

// The answer sticks: once the check said true, later callbacks stop too, and Failure can tell a
// stop from an error. An empty std::function is not called, since that would throw.
bool Stopped(Transfer& t) {
  if (t.stop != nullptr && *t.stop && (*t.stop)()) t.stopped = true;
  return t.stopped;
}

// Matches the name only at the start of a line. In "username=anna\npassword=x" the password is
// looked for at 0, then at 14, and found there as "x". A missing field and an empty one both give
// "".
std::string Field(const std::string& answer, const std::string& name) {
  std::size_t at = 0;
  while (at < answer.size()) {
    std::size_t end = answer.find('\n', at);
    if (end == std::string::npos) end = answer.size();
    if (answer.compare(at, name.size() + 1, name + "=") == 0) {
      return answer.substr(at + name.size() + 1, end - at - name.size() - 1);
    }
    at = end + 1;
  }
  return "";
}

// Name and password for an https remote from git's credential helpers;
// never asked for on the terminal.
bool HelperCredentials(Transfer& t, const char* url, const char* user, git_credential** out) {
  std::string request = std::string("url=") + url + "\n";
  if (user != nullptr && *user != '\0') request += std::string("username=") + user + "\n";
  request += "\n";
  std::string answer;
  if (!RunQuietly("git", {"credential", "fill"}, request, answer,
                  {"GIT_TERMINAL_PROMPT=0", "GIT_ASKPASS=", "SSH_ASKPASS="}, 20)) {
    return false;
  }
  const std::string name = Field(answer, "username"), password = Field(answer, "password");
  if (name.empty() || password.empty()) return false;
  t.helperUrl = url;
  t.helperAnswer = answer;
  return git_credential_userpass_plaintext_new(out, name.c_str(), password.c_str()) == 0;
}

// libgit2 calls this again after a login was refused, so each call has to offer something new or
// end the transfer with GIT_EUSER; the counter in Transfer tells the calls apart.
int Credentials(git_credential** out, const char* url, const char* userFromUrl,
                unsigned int allowed, void* payload) {
  auto& t = *static_cast<Transfer*>(payload);
  const int attempt = ++t.tries;
  if (attempt > kMaxCredentialTries || Stopped(t)) return GIT_EUSER;
  const char* user = userFromUrl != nullptr && *userFromUrl != '\0' ? userFromUrl : nullptr;
  if ((allowed & GIT_CREDENTIAL_USERNAME) != 0) {
    return git_credential_username_new(out, user != nullptr ? user : "git");
  }
  if ((allowed & GIT_CREDENTIAL_SSH_KEY) != 0) {
    const char* name = user != nullptr ? user : "git";
    if (attempt == 1) return git_credential_ssh_key_from_agent(out, name);
    // Then the usual key files without a passphrase.
    const char* home = std::getenv("HOME");
    if (home != nullptr) {
      const char* keys[] = {"/.ssh/id_ed25519", "/.ssh/id_rsa"};
      for (int i = attempt - 2; i >= 0 && i < 2; ++i) {
        const std::string key = std::string(home) + keys[i];
        struct stat st;
        if (stat(key.c_str(), &st) != 0) continue;
        // Moves the counter on past a key file that is missing. On attempt 2 without id_ed25519, i
        // becomes 1 and tries 3, so the next call is attempt 4 and id_rsa is not offered twice.
        t.tries = 2 + i;
        return git_credential_ssh_key_new(out, name, (key + ".pub").c_str(), key.c_str(), "");
      }
    }
    return GIT_EUSER;
  }
  if ((allowed & GIT_CREDENTIAL_USERPASS_PLAINTEXT) != 0 && attempt <= 2 &&
      HelperCredentials(t, url, user, out)) {
    return 0;
  }
  if ((allowed & GIT_CREDENTIAL_DEFAULT) != 0 && attempt <= 2)
    return git_credential_default_new(out);
  return GIT_EUSER;
}

// Called for each ref with a null status when the remote took it. Only the first refusal is kept,
// and 0 is returned so that the reports on the other refs still come in.
int PushUpdate(const char* refname, const char* status, void* payload) {
  auto& t = *static_cast<Transfer*>(payload);
  if (status != nullptr && t.rejected.empty()) t.rejected = std::string(refname) + ": " + status;
  return 0;
}

// A value other than 0 makes libgit2 break off the transfer; its call then fails and ends in
// Failure.
int Progress(const git_indexer_progress*, void* payload) {
  return Stopped(*static_cast<Transfer*>(payload)) ? -1 : 0;
}

int PushProgress(unsigned int, unsigned int, size_t, void* payload) {
  return Stopped(*static_cast<Transfer*>(payload)) ? -1 : 0;
}

int PackProgress(int, uint32_t, uint32_t, void* payload) {
  return Stopped(*static_cast<Transfer*>(payload)) ? -1 : 0;
}

git_remote_callbacks CallbacksFor(Transfer& t) {
  git_remote_callbacks cb = GIT_REMOTE_CALLBACKS_INIT;
  cb.credentials = Credentials;
  cb.push_update_reference = PushUpdate;
  cb.transfer_progress = Progress;
  cb.push_transfer_progress = PushProgress;
  cb.pack_progress = PackProgress;
  cb.payload = &t;
  return cb;
}

CopyResult Note(std::string text) {
  CopyResult r;
  r.note = HostTextToCp437(text);
  // One line on the screen.
  for (char& c : r.note) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return r;
}

// The stop is asked first because a broken-off transfer also fails in libgit2, and its error text
// would hide the real reason.
CopyResult Failure(const Transfer& t, const char* what) {
  if (t.stopped) return Note("Kopie abgebrochen");
  std::string detail = LastGitError();
  return Note(std::string(what) + (detail.empty() ? "" : ": " + detail));
}

// A folder remote is made as an empty bare repository where it is missing,
// but only inside a folder that is there: an unmounted disk is not made on
// the machine's own.
bool PrepareFolderRemote(const std::string& remote, std::string& why) {
  struct stat st;
  if (stat(remote.c_str(), &st) == 0) return true;
  // Trailing slashes go first, or the parent would be the missing folder itself.
  // "/mnt/platte/buch/" gives "/mnt/platte", "/buch" gives "/" and "buch" gives ".".
  std::string parent = remote;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  const std::size_t slash = parent.rfind('/');
  parent = slash == std::string::npos ? "." : parent.substr(0, slash == 0 ? 1 : slash);
  if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    why = "Ordner fehlt: " + parent;
    return false;
  }
  git_repository* made = nullptr;
  git_repository_init_options opts = GIT_REPOSITORY_INIT_OPTIONS_INIT;
  // MKDIR makes only the last folder of the path, not its parents; NO_REINIT fails on a repository
  // that came to stand there since the stat above.
  opts.flags = GIT_REPOSITORY_INIT_BARE | GIT_REPOSITORY_INIT_NO_REINIT | GIT_REPOSITORY_INIT_MKDIR;
  opts.initial_head = "versionen";
  if (git_repository_init_ext(&made, remote.c_str(), &opts) != 0) {
    why = LastGitError();
    return false;
  }
  git_repository_free(made);
  return true;
}

}  // namespace

bool IsFolderRemote(const std::string& remote) {
  if (remote.find("://") != std::string::npos) return false;
  const std::size_t colon = remote.find(':');
  const std::size_t slash = remote.find('/');
  // user@host:path and host:path are ssh, as git reads them.
  return colon == std::string::npos || (slash != std::string::npos && slash < colon);
}

CopyResult PushHistory(History& history, const std::string& remoteUrl, const StopCheck& stop) {
  StartGit();
  if (!history.IsOpen()) return Note("keine Versionen");
  const std::string tip = history.Tip();
  // Nothing to copy counts as success, and the remote is neither contacted nor made.
  if (tip.empty()) return CopyResult{true, ""};
  git_repository* repo = history.Repo();
  if (IsFolderRemote(remoteUrl)) {
    std::string why;
    if (!PrepareFolderRemote(remoteUrl, why)) return Note("Kopie: " + why);
  }
  RemoteHandle remote;
  if (Make(remote, [&](git_remote** r) {
        return git_remote_create_anonymous(r, repo, remoteUrl.c_str());
      }) != 0) {
    return Note("Kopie: Ziel unbrauchbar: " + LastGitError());
  }
  Transfer t;
  t.stop = &stop;
  git_remote_callbacks callbacks = CallbacksFor(t);
  if (git_remote_connect(remote.get(), GIT_DIRECTION_PUSH, &callbacks, nullptr, nullptr) != 0) {
    return Failure(t, "Kopie: keine Verbindung");
  }
  const git_remote_head** heads = nullptr;
  std::size_t count = 0;
  bool remoteHas = false;
  git_oid remoteTip{};
  // The list belongs to the remote, so the tip is copied out before disconnecting. If it cannot be
  // read, the branch counts as absent and is pushed without force.
  if (git_remote_ls(&heads, &count, remote.get()) == 0) {
    for (std::size_t i = 0; i < count; ++i) {
      if (std::string(heads[i]->name) == kBranchRef) {
        remoteHas = true;
        remoteTip = heads[i]->oid;
      }
    }
  }
  git_remote_disconnect(remote.get());

  git_oid localTip;
  git_oid_fromstr(&localTip, tip.c_str());
  // Three cases when the tips differ. Remote at B, local A-B-C: C continues B, a plain push.
  // Remote at an old tip that thinning took out here, but equal to the mark: forced. Remote at a
  // tip that is neither an ancestor nor the mark: refused. The mark is compared by id alone, so
  // the old snapshot need not exist here any more.
  bool force = false;
  if (remoteHas && !git_oid_equal(&remoteTip, &localTip)) {
    OdbHandle odb;
    Make(odb, [&](git_odb** o) { return git_repository_odb(o, repo); });
    const bool known = odb && git_odb_exists(odb.get(), &remoteTip) == 1;
    const bool continues = known && git_graph_descendant_of(repo, &localTip, &remoteTip) == 1;
    git_oid pushed;
    const bool pushedLast = git_reference_name_to_id(&pushed, repo, kPushedRef) == 0 &&
                            git_oid_equal(&pushed, &remoteTip);
    if (!continues && !pushedLast) {
      return Note(
          "Kopie nicht \x81"
          "bertragen: das Ziel hat andere Versionen");
    }
    // A history thinned since the last copy replaces the one sent then.
    force = !continues;
  }
  // The branch, and every tag by its name (a push takes no patterns).
  std::vector<std::string> specTexts{std::string(force ? "+" : "") + kBranchRef + ":" + kBranchRef};
  git_strarray tagNames{};
  if (git_tag_list(&tagNames, repo) == 0) {
    for (std::size_t i = 0; i < tagNames.count; ++i) {
      const std::string ref = std::string("refs/tags/") + tagNames.strings[i];
      // The plus lets a tag that was moved here replace the remote's. A tag deleted here stays at
      // the remote, as no spec deletes it.
      specTexts.push_back("+" + ref + ":" + ref);
    }
    git_strarray_dispose(&tagNames);
  }
  // Filled only once specTexts is complete: another push_back there could move the strings and
  // leave these pointers dangling.
  std::vector<char*> specs;
  for (std::string& s : specTexts) specs.push_back(s.data());
  git_strarray refspecs = {specs.data(), specs.size()};
  git_push_options opts = GIT_PUSH_OPTIONS_INIT;
  opts.callbacks = callbacks;
  // The push may log in again; tries used up while connecting must not count against it.
  t.tries = 0;
  if (git_remote_push(remote.get(), &refspecs, &opts) != 0) {
    return Failure(t,
                   "Kopie nicht \x81"
                   "bertragen");
  }
  // A ref refused by the remote does not make git_remote_push fail, so it is checked here, before
  // the mark is moved.
  if (!t.rejected.empty()) return Note("Kopie abgewiesen: " + t.rejected);
  // The mark is written like every ref of the history: under its lock.
  HistoryLock lock;
  // Without the lock the mark stays as it was and the copy still counts as done. The next push
  // then goes through if it continues the remote's tip.
  if (lock.Take(history.Folder()).Held() && lock.BeginUpdate({kPushedRef}).Held()) {
    RefHandle mark;
    Make(mark, [&](git_reference** r) {
      return git_reference_create(r, repo, kPushedRef, &localTip, 1, "Kopie");
    });
    lock.EndUpdate();
  }
  // Approved only after the push worked, so that helpers do not store a wrong password. The added
  // newline makes the blank line that ends the request.
  if (!t.helperAnswer.empty()) {
    std::string ignored;
    (void)RunQuietly("git", {"credential", "approve"}, t.helperAnswer + "\n", ignored,
                     {"GIT_TERMINAL_PROMPT=0"}, 20);
  }
  return CopyResult{true, ""};
}

CopyResult FetchHistory(const std::string& remoteUrl, const std::string& hostPath,
                        const StopCheck& stop) {
  StartGit();
  git_repository* raw = nullptr;
  git_repository_init_options init = GIT_REPOSITORY_INIT_OPTIONS_INIT;
  init.flags = GIT_REPOSITORY_INIT_BARE | GIT_REPOSITORY_INIT_NO_REINIT | GIT_REPOSITORY_INIT_MKDIR;
  init.initial_head = "versionen";
  if (git_repository_init_ext(&raw, hostPath.c_str(), &init) != 0) {
    return Note("Versionen nicht anlegbar: " + LastGitError());
  }
  RepoHandle repo(raw);
  RemoteHandle remote;
  if (Make(remote, [&](git_remote** r) {
        return git_remote_create_anonymous(r, repo.get(), remoteUrl.c_str());
      }) != 0) {
    return Note("Quelle unbrauchbar: " + LastGitError());
  }
  Transfer t;
  t.stop = &stop;
  // Both strings must live until the fetch is over, because specs points into them.
  const std::string branch = std::string("+") + kBranchRef + ":" + kBranchRef;
  const std::string tags = "+refs/tags/*:refs/tags/*";
  char* specs[] = {const_cast<char*>(branch.c_str()), const_cast<char*>(tags.c_str())};
  git_strarray refspecs = {specs, 2};
  git_fetch_options opts = GIT_FETCH_OPTIONS_INIT;
  opts.callbacks = CallbacksFor(t);
  // The tag refspec already brings every tag, so libgit2 need not follow tags by itself.
  opts.download_tags = GIT_REMOTE_DOWNLOAD_TAGS_NONE;
  if (git_remote_fetch(remote.get(), &refspecs, &opts, "Kopie geholt") != 0) {
    return Failure(t, "Versionen nicht geholt");
  }
  git_oid tip;
  // A fetch also succeeds when the source lacks the branch; only the missing ref shows it.
  if (git_reference_name_to_id(&tip, repo.get(), kBranchRef) != 0) {
    return Note("Die Quelle hat keine Versionen");
  }
  return CopyResult{true, ""};
}

}  // namespace versions
