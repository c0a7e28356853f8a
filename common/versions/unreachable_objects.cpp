/*
 * Decides which loose object files may be deleted by elimination: the candidates go into an
 * ordered set, a walk over the refs, their commits and those commits' trees strikes out whatever
 * it meets, and what remains is unlinked. The walk must finish before the first file goes, since a
 * partly struck set still names objects in use. Gathering a commit's objects is a separate step
 * that reads the repository, so it has to run while those objects can still be looked up.
 */
#include "common/versions/unreachable_objects.h"

#include <unistd.h>

#include <set>

#include "common/versions/git_handles.h"

namespace versions {

namespace {

struct OidLess {
  bool operator()(const git_oid& a, const git_oid& b) const { return git_oid_cmp(&a, &b) < 0; }
};
using OidSet = std::set<git_oid, OidLess>;

// Marks the candidates among a tree, its subtrees and their blobs. False
// when a tree cannot be read.
bool MarkTree(git_repository* repo, const git_oid& id, OidSet& seenTrees, OidSet& candidates) {
  // seenTrees is shared by the whole walk, so a subtree that many commits have in common is read
  // once. A failed read ends the walk, so a tree seen earlier never hides an unread one.
  if (!seenTrees.insert(id).second) return true;
  candidates.erase(id);
  TreeHandle tree;
  if (Make(tree, [&](git_tree** t) { return git_tree_lookup(t, repo, &id); }) != 0) return false;
  for (std::size_t i = 0, n = git_tree_entrycount(tree.get()); i < n; ++i) {
    const git_tree_entry* entry = git_tree_entry_byindex(tree.get(), i);
    const git_oid* child = git_tree_entry_id(entry);
    if (git_tree_entry_type(entry) == GIT_OBJECT_TREE) {
      if (!MarkTree(repo, *child, seenTrees, candidates)) return false;
    } else {
      candidates.erase(*child);
    }
  }
  return true;
}

// Takes out of candidates every object the refs reach. False when that
// cannot be told.
bool TakeOutReachable(git_repository* repo, OidSet& candidates) {
  RevwalkHandle walk;
  if (Make(walk, [&](git_revwalk** w) { return git_revwalk_new(w, repo); }) != 0) return false;
  git_strarray refs{};
  if (git_reference_list(&refs, repo) != 0) return false;
  bool readable = true;
  for (std::size_t i = 0; i < refs.count && readable; ++i) {
    ObjectHandle target;
    if (Make(target,
             [&](git_object** o) { return git_revparse_single(o, repo, refs.strings[i]); }) != 0) {
      // Leaves the loop instead of returning, so that the ref names are still disposed of below.
      readable = false;
      break;
    }
    // An annotated tag is an object of its own, so it is struck out here before being peeled to
    // its commit.
    candidates.erase(*git_object_id(target.get()));
    ObjectHandle commit;
    if (Make(commit, [&](git_object** o) {
          return git_object_peel(o, target.get(), GIT_OBJECT_COMMIT);
        }) != 0) {
      continue;  // a ref to no commit: what it names is kept above
    }
    candidates.erase(*git_object_id(commit.get()));
    if (git_revwalk_push(walk.get(), git_object_id(commit.get())) != 0) readable = false;
  }
  git_strarray_dispose(&refs);
  if (!readable) return false;
  OidSet seenTrees;
  git_oid id;
  int rc;
  while ((rc = git_revwalk_next(&id, walk.get())) == 0) {
    candidates.erase(id);
    CommitHandle commit;
    if (Make(commit, [&](git_commit** c) { return git_commit_lookup(c, repo, &id); }) != 0 ||
        !MarkTree(repo, *git_commit_tree_id(commit.get()), seenTrees, candidates)) {
      return false;
    }
  }
  // Only GIT_ITEROVER means that every commit was visited; another code is an error that left the
  // walk incomplete.
  return rc == GIT_ITEROVER;
}

}  // namespace

std::size_t RemoveUnreachableLoose(git_repository* repo, const std::vector<git_oid>& candidates) {
  // The set also folds duplicates, so an object named twice is counted once.
  OidSet unreached(candidates.begin(), candidates.end());
  if (unreached.empty() || !TakeOutReachable(repo, unreached)) return 0;
  const std::string objects = std::string(git_repository_path(repo)) + "objects/";
  std::size_t removed = 0;
  for (const git_oid& oid : unreached) {
    char hex[GIT_OID_HEXSZ + 1];
    git_oid_tostr(hex, sizeof hex, &oid);
    // A loose object lies in a folder named by its first two hex digits: "ab12..." becomes
    // objects/ab/12...
    const std::string path = objects + std::string(hex, 2) + "/" + (hex + 2);
    // An object without a loose file, such as one only in a pack, fails here and is not counted.
    if (unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

// Parents are not followed. An object that cannot be read is still listed, only without its
// contents, and one found under several names is listed each time.
void AppendObjectsOfCommit(git_repository* repo, const git_oid& commit,
                           std::vector<git_oid>& objects) {
  objects.push_back(commit);
  CommitHandle c;
  if (Make(c, [&](git_commit** out) { return git_commit_lookup(out, repo, &commit); }) != 0) return;
  std::vector<git_oid> trees = {*git_commit_tree_id(c.get())};
  while (!trees.empty()) {
    const git_oid id = trees.back();
    trees.pop_back();
    objects.push_back(id);
    TreeHandle tree;
    if (Make(tree, [&](git_tree** t) { return git_tree_lookup(t, repo, &id); }) != 0) continue;
    for (std::size_t i = 0, n = git_tree_entrycount(tree.get()); i < n; ++i) {
      const git_tree_entry* entry = git_tree_entry_byindex(tree.get(), i);
      if (git_tree_entry_type(entry) == GIT_OBJECT_TREE) {
        trees.push_back(*git_tree_entry_id(entry));
      } else {
        objects.push_back(*git_tree_entry_id(entry));
      }
    }
  }
}

}  // namespace versions
