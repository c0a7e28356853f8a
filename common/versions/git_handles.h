// Owning handles of libgit2 objects, each freed by its own free function,
// and the one start of the library (the first handle made starts it).
#pragma once

#include <git2.h>

#include <memory>
#include <string>

namespace versions {

// Starts libgit2 once per program; later calls do nothing.
void StartGit();

template <typename T, void (*Free)(T*)>
struct GitFree {
  void operator()(T* p) const {
    if (p != nullptr) Free(p);
  }
};

template <typename T, void (*Free)(T*)>
using GitHandle = std::unique_ptr<T, GitFree<T, Free>>;

using RepoHandle = GitHandle<git_repository, git_repository_free>;
using CommitHandle = GitHandle<git_commit, git_commit_free>;
using TreeHandle = GitHandle<git_tree, git_tree_free>;
using BlobHandle = GitHandle<git_blob, git_blob_free>;
using RefHandle = GitHandle<git_reference, git_reference_free>;
using SignatureHandle = GitHandle<git_signature, git_signature_free>;
using TreeBuilderHandle = GitHandle<git_treebuilder, git_treebuilder_free>;
using OdbHandle = GitHandle<git_odb, git_odb_free>;
using OdbStreamHandle = GitHandle<git_odb_stream, git_odb_stream_free>;
using RevwalkHandle = GitHandle<git_revwalk, git_revwalk_free>;
using RemoteHandle = GitHandle<git_remote, git_remote_free>;
using PatchHandle = GitHandle<git_patch, git_patch_free>;
using ObjectHandle = GitHandle<git_object, git_object_free>;
using ConfigHandle = GitHandle<git_config, git_config_free>;

// Fills a handle through a libgit2 call of the form f(&out, ...).
template <typename Handle, typename F>
int Make(Handle& handle, F&& make) {
  typename Handle::pointer raw = nullptr;
  const int rc = make(&raw);
  handle.reset(rc == 0 ? raw : nullptr);
  return rc;
}

// The message of libgit2's last error, "" when it has none.
std::string LastGitError();

}  // namespace versions
