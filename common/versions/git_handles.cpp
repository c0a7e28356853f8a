#include "common/versions/git_handles.h"

namespace versions {

void StartGit() {
  static const bool started = [] {
    git_libgit2_init();
    // Every object read is checked against its id, so a damaged file of
    // the history is found before anything is restored from it.
    git_libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 1);
    return true;
  }();
  (void)started;
}

std::string LastGitError() {
  const git_error* e = git_error_last();
  return e != nullptr && e->message != nullptr ? e->message : "";
}

}  // namespace versions

#if defined(__SANITIZE_ADDRESS__)
// libgit2 1.5 leaves the match data of its regular expressions (libpcre2)
// behind when it reads patterned settings of the git configuration; that
// memory is the library's, not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libpcre2-8.so\n";
}
#endif
