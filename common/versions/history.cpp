/*
 * Keeps snapshots of a project's files as commits in a bare git repository named after the
 * project, on the one branch kBranchRef. Take finds the present texts through a cache of file ids,
 * stores blobs, tree and commit, syncs them and moves the branch last. List follows first parents
 * back from the tip, reading and comparing go from commit to tree to blob, and Thin writes kept
 * commits anew to close the gaps. Open or OpenPath has to fill a History first. Take and Thin
 * change the history under its lock.
 */
#include "common/versions/history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

#include "common/host/cp437.h"
#include "common/host/file_replace.h"
#include "common/host/files.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/versions/history_files.h"
#include "common/versions/history_lock.h"
#include "common/versions/unreachable_objects.h"

namespace versions {

namespace {

constexpr char kCacheName[] = "zweigwerk-stand";
// List tells a named snapshot by finding this text in the commit message, or by a tag. With other
// wording, untagged named snapshots already stored would count as automatic and Thin could drop
// them.
constexpr char kNamedTrailer[] = "Zweigwerk: benannt";
constexpr char kAutomaticTrailer[] = "Zweigwerk: automatisch";
// A file whose times are closer than this to the moment it was read could
// change again without its times showing it.
constexpr long long kTrustAfterNs = 2'000'000'000LL;

std::string OidText(const git_oid& oid) {
  char text[GIT_OID_HEXSZ + 1];
  git_oid_tostr(text, sizeof text, &oid);
  return text;
}

bool ParseOid(const std::string& text, git_oid& oid) {
  // Only a full id passes; the length is checked first because libgit2 reads just the leading hex
  // digits and would accept longer text. After false, oid holds nothing to use.
  return text.size() == GIT_OID_HEXSZ && git_oid_fromstr(&oid, text.c_str()) == 0;
}

long long Nanos(const struct timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

long long NowNanos() {
  struct timespec now;
  // The wall clock, because the value is compared with file times, which count from the same
  // epoch.
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanos(now);
}

// The linked names of the records in tre, each once, in order.
std::vector<std::string> LinkedNames(const std::string& tre) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  // Only whole records are read; a shorter rest at the end is ignored. The bytes are copied into a
  // record since a string's buffer need not be aligned for one.
  for (std::size_t at = 0; at + kTopicRecordSize <= tre.size(); at += kTopicRecordSize) {
    TopicRecord record;
    std::memcpy(&record, tre.data() + at, kTopicRecordSize);
    std::string name = TopicFileName(record);
    // A NUL ends a name for the host: such a name is no file's.
    if (name.empty() || !IsBareFileName(name) || name.find('\0') != std::string::npos) continue;
    // The upper-case form is only the key: "Brief.txt" and "BRIEF.TXT" count as one name, and the
    // spelling met first is the one returned.
    if (seen.insert(Cp437UpperCase(name)).second) names.push_back(std::move(name));
  }
  return names;
}

// Two record files that differ at most in where the editor left each text
// (the three position fields): the same tree for the writer.
bool SameButPositions(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  constexpr std::size_t kFrom = offsetof(TopicRecord, editColumn);
  constexpr std::size_t kTo = offsetof(TopicRecord, width);
  // Each record is compared in two pieces, before editColumn and from width on, which leaves out
  // the bytes between. The min calls keep a shorter last piece within the string, so a blob that
  // is not made of whole records can be compared too.
  for (std::size_t at = 0; at < a.size(); at += kTopicRecordSize) {
    const std::size_t n = std::min(kTopicRecordSize, a.size() - at);
    if (a.compare(at, std::min(kFrom, n), b, at, std::min(kFrom, n)) != 0) return false;
    if (n > kTo && a.compare(at + kTo, n - kTo, b, at + kTo, n - kTo) != 0) return false;
  }
  return true;
}

std::string MessageOf(SnapshotKind kind, std::string_view name) {
  std::string first = Cp437ToUtf8(name);
  // The first line is the snapshot's name: one line, never empty.
  std::replace(first.begin(), first.end(), '\n', ' ');
  std::replace(first.begin(), first.end(), '\r', ' ');
  if (first.empty()) first = "Stand";
  // The blank line ends the summary, so List gets the name back without the trailer. "Fassung 2"
  // as a named snapshot becomes "Fassung 2", an empty line and "Zweigwerk: benannt".
  return first + "\n\n" + (kind == SnapshotKind::Named ? kNamedTrailer : kAutomaticTrailer) + "\n";
}

// A tag name git takes for the typed name: blanks and the characters refs
// may not hold become "-".
std::string TagNameFor(std::string_view name) {
  std::string utf8 = Cp437ToUtf8(name);
  std::string out;
  // Read as unsigned so that the bytes of UTF-8 umlauts lie above 127 and pass; as negative values
  // they would count as control characters. "Kapitel 1/2.." first becomes "Kapitel-1-2..", then
  // "Kapitel-1-2-", and ends as "Kapitel-1-2".
  for (unsigned char c : utf8) {
    const bool bad = c <= 32 || c == 127 || c == '~' || c == '^' || c == ':' || c == '?' ||
                     c == '*' || c == '[' || c == '\\' || c == '/' || c == '@' || c == '{';
    out += bad ? '-' : static_cast<char>(c);
  }
  while (out.find("..") != std::string::npos) out.replace(out.find(".."), 2, "-");
  while (!out.empty() && (out.front() == '-' || out.front() == '.')) out.erase(0, 1);
  while (!out.empty() && (out.back() == '.' || out.back() == '-')) out.pop_back();
  if (out.size() >= 5 && out.compare(out.size() - 5, 5, ".lock") == 0) out.resize(out.size() - 5);
  if (out.empty()) out = "stand";
  return out;
}

// Syncs the file system that holds path: what was written there is on the
// disk before anything that refers to it is written.
bool SyncFolder(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // One call covers the loose objects and the directories that name them, which would otherwise
  // each need their own fsync.
  const bool ok = syncfs(fd) == 0;
  close(fd);
  return ok;
}

}  // namespace

bool PlainSnapshotName(std::string_view name) {
  // The explicit length 3 puts the NUL into the set of refused characters; a plain literal would
  // end before it.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The result is empty when there is no folder or it does not resolve, and otherwise ends in a
// slash, so a file name can be appended directly.
std::string HostFolder(const ProjectPlace& place) {
  if (place.folder.empty()) return "";
  std::string host = ResolvePath(place.folder);
  if (host.empty()) return "";
  if (host.back() != '/') host += '/';
  return host;
}

std::string HistoryPath(const ProjectPlace& place) {
  return ResolvePath(place.folder + Cp437UpperCase(place.name) + kHistorySuffix);
}

std::string TreeFileName(const ProjectPlace& place) {
  // This exact spelling is the key of the record file in git trees and in the id maps. Take,
  // Differences and SameTreeFile compare it byte for byte, so a change here would make stored
  // snapshots look as if they lacked the file.
  return Cp437ToHostName(Cp437UpperCase(place.name) + ".TRE");
}

std::string LevelFileName(const ProjectPlace& place) {
  return Cp437ToHostName(Cp437UpperCase(place.name) + ".TIN");
}

ProjectState StateOfTree(const TreeNode* firstTopic) {
  ProjectState state;
  // Without a topic both byte strings stay empty and no text is linked, which is still a state
  // that can be stored.
  if (firstTopic != nullptr) TopicFileBytes(firstTopic, state.tre, state.tin);
  state.texts = LinkedNames(state.tre);
  return state;
}

bool StateOnDisk(const ProjectPlace& place, ProjectState& state) {
  const std::string base = place.folder + place.name;
  if (!ReadWholeFile(base + ".tre", state.tre) || !ReadWholeFile(base + ".tin", state.tin)) {
    return false;
  }
  // The record file has to consist of whole records, and the level file needs at least two bytes
  // for each of them. Three records need 6 level bytes: with 5 the left side is 2.5 record sizes,
  // less than 3, and the state is refused. More level bytes than needed are accepted.
  if (state.tre.size() % kTopicRecordSize != 0 ||
      state.tin.size() * kTopicRecordSize / 2 < state.tre.size()) {
    return false;
  }
  state.texts = LinkedNames(state.tre);
  return true;
}

std::string SnapshotTime(const SnapshotInfo& snapshot) {
  // The stored offset, in minutes, is added before the UTC conversion, so the text shows the local
  // time where the snapshot was taken, whatever zone this machine is in. Time 0 with offset 60
  // gives "01.01.1970 01:00".
  const std::time_t at = static_cast<std::time_t>(snapshot.time + snapshot.offset * 60LL);
  std::tm t{};
  gmtime_r(&at, &t);
  char text[64];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", t.tm_mday, t.tm_mon + 1,
                t.tm_year + 1900, t.tm_hour, t.tm_min);
  return text;
}

std::string StatusText(HistoryStatus status) {
  switch (status) {
    case HistoryStatus::Ok:
      return "in Ordnung";
    case HistoryStatus::Unchanged:
      return "keine \x8Enderung";
    case HistoryStatus::NoHistory:
      return "keine Versionen vorhanden";
    case HistoryStatus::Damaged:
      // The literal is split because a hex escape takes in every hex digit that follows, and the
      // "d" would become part of it.
      return "Versionen sind besch\x84"
             "digt";
    case HistoryStatus::Failed:
      return "Schreiben fehlgeschlagen";
    case HistoryStatus::NotFound:
      return "nicht gefunden";
    case HistoryStatus::Locked:
      return "gesperrt";
  }
  return "";
}

HistoryStatus History::Open(const ProjectPlace& place, bool create, History& out,
                            std::string* detail) {
  StartGit();
  out = History();
  out.place_ = place;
  const std::string path = HistoryPath(place);
  struct stat st;
  // lstat looks at the name itself, so a dangling link counts as present and no repository is
  // created at its place.
  const bool there = lstat(path.c_str(), &st) == 0;
  if (!there && !create) return HistoryStatus::NoHistory;
  // A link to a folder (a history moved to another disk) is that folder; a
  // dangling link is never made into one.
  if (there && S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0) st.st_mode = S_IFLNK;
  if (there && !S_ISDIR(st.st_mode)) {
    if (detail != nullptr) *detail = path + " ist kein Verzeichnis";
    return HistoryStatus::Damaged;
  }
  git_repository* raw = nullptr;
  if (!there) {
    git_repository_init_options opts = GIT_REPOSITORY_INIT_OPTIONS_INIT;
    opts.flags =
        GIT_REPOSITORY_INIT_BARE | GIT_REPOSITORY_INIT_NO_REINIT | GIT_REPOSITORY_INIT_MKDIR;
    opts.initial_head = "versionen";
    opts.description = "ZWEIGWERK: Versionen eines Projektes";
    if (git_repository_init_ext(&raw, path.c_str(), &opts) != 0) {
      if (detail != nullptr) *detail = LastGitError();
      return HistoryStatus::Failed;
    }
    // The new repository is closed again and opened through OpenPath, so new and old histories
    // pass the same checks and get their fields set in one place. NO_REINIT makes the creation
    // fail if a repository has appeared at the path since it was looked for.
    git_repository_free(raw);
  }
  return OpenPath(path, place, out, detail);
}

HistoryStatus History::OpenPath(const std::string& path, const ProjectPlace& place, History& out,
                                std::string* detail) {
  StartGit();
  out = History();
  out.place_ = place;
  git_repository* raw = nullptr;
  // NO_SEARCH keeps libgit2 from climbing to a parent folder and opening some other repository
  // that happens to contain the project.
  if (git_repository_open_ext(&raw, path.c_str(),
                              GIT_REPOSITORY_OPEN_NO_SEARCH | GIT_REPOSITORY_OPEN_BARE,
                              nullptr) != 0) {
    if (detail != nullptr) *detail = LastGitError();
    return HistoryStatus::Damaged;
  }
  out.repo_.reset(raw);
  out.path_ = path + "/";
  // The tip must be readable: a history that breaks off there is not used.
  const std::string tip = out.Tip();
  RefHandle ref;
  const int rc =
      Make(ref, [&](git_reference** r) { return git_reference_lookup(r, raw, kBranchRef); });
  // An empty tip has two causes. With no branch the history is new and has no snapshot yet, which
  // is fine; with a branch that leads to no id it is damaged. The lookup tells the two apart.
  if (rc == 0 && tip.empty()) return HistoryStatus::Damaged;
  if (!tip.empty()) {
    TreeHandle tree;
    if (!out.TreeOf(tip, tree)) {
      if (detail != nullptr) *detail = LastGitError();
      return HistoryStatus::Damaged;
    }
  }
  return HistoryStatus::Ok;
}

std::string History::Tip() const {
  if (!repo_) return "";
  git_oid oid;
  // No repository and no branch both give an empty string, which callers take as "no snapshot
  // yet".
  if (git_reference_name_to_id(&oid, repo_.get(), kBranchRef) != 0) return "";
  return OidText(oid);
}

bool History::TreeOf(const std::string& id, TreeHandle& tree) const {
  git_oid oid;
  if (!ParseOid(id, oid)) return false;
  CommitHandle commit;
  if (Make(commit, [&](git_commit** c) { return git_commit_lookup(c, repo_.get(), &oid); }) != 0) {
    return false;
  }
  // The tree is an object of its own and stays usable after the commit handle ends here. False
  // covers a malformed id as well as an unreadable commit or tree, so callers that must tell these
  // apart call ParseOid first.
  return Make(tree, [&](git_tree** t) { return git_commit_tree(t, commit.get()); }) == 0;
}

void History::LoadCache() {
  if (cacheLoaded_) return;
  // Set before reading, so a missing or unreadable cache is tried once and then counts as empty.
  // The files are simply hashed again.
  cacheLoaded_ = true;
  std::string bytes;
  if (!ReadHostFile(path_ + kCacheName, bytes, 64u << 20)) return;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    // A last line without its line end may be cut off, so it is not used.
    if (end == std::string::npos) break;
    const std::string line = bytes.substr(at, end - at);
    at = end + 1;
    // id size mtime ctime ino dev trusted name
    char id[GIT_OID_HEXSZ + 1];
    CachedFile f;
    int trusted = 0, used = 0;
    // Seven conversions are counted, as %n does not add to the result. It gives the position where
    // the name starts, so a name may contain blanks. A line that stops early leaves used at 0, and
    // one without a name has used at its end; both are skipped.
    if (std::sscanf(line.c_str(), "%40s %lld %lld %lld %llu %llu %d %n", id, &f.size, &f.mtime,
                    &f.ctime, &f.ino, &f.dev, &trusted, &used) != 7 ||
        used <= 0 || static_cast<std::size_t>(used) >= line.size()) {
      continue;
    }
    f.id = id;
    f.trusted = trusted == 1;
    git_oid check;
    if (!ParseOid(f.id, check)) continue;
    cache_[line.substr(static_cast<std::size_t>(used))] = f;
  }
}

void History::SaveCache() {
  if (!cacheChanged_) return;
  std::string bytes;
  for (const auto& [name, f] : cache_) {
    // A line end in a name would break the one-line-per-file form, so such a file is left out and
    // hashed again in the next run.
    if (name.find('\n') != std::string::npos) continue;
    bytes += f.id + " " + std::to_string(f.size) + " " + std::to_string(f.mtime) + " " +
             std::to_string(f.ctime) + " " + std::to_string(f.ino) + " " + std::to_string(f.dev) +
             " " + (f.trusted ? "1" : "0") + " " + name + "\n";
  }
  // Only a speed-up: a cache that cannot be written is made again later.
  FileReplacement out;
  // The history's own file: never written through a link at its name.
  if (out.BeginOwnFile(path_ + kCacheName, 0644) && out.Write(bytes) && out.Commit()) {
    // Cleared only after a successful commit of the file; after a failure the next SaveCache tries
    // again.
    cacheChanged_ = false;
  }
}

// Finds the git id of each linked text that exists. hostNames runs parallel to state.texts and has
// an empty string where a text is left out, while ids holds each host file once. With write the
// contents also go into the object store, otherwise they are only hashed. False means that a file
// or the store could not be read or written; a text that is missing is no failure.
bool History::PresentIds(const ProjectState& state, const std::vector<std::string>* onlyTexts,
                         bool write, std::vector<std::string>& hostNames,
                         std::map<std::string, git_oid>& ids, std::string& detail,
                         std::vector<git_oid>* stored) {
  LoadCache();
  const std::string treeName = TreeFileName(place_), levelName = LevelFileName(place_);
  std::set<std::string> wanted;
  if (onlyTexts != nullptr) {
    for (const std::string& t : *onlyTexts) wanted.insert(Cp437UpperCase(t));
  }
  OdbHandle odb;
  if (Make(odb, [&](git_odb** o) { return git_repository_odb(o, repo_.get()); }) != 0) {
    detail = LastGitError();
    return false;
  }
  // Taken once, before any file is read, so that the age worked out below is never larger than the
  // file's age at the moment of reading.
  const long long now = NowNanos();
  hostNames.assign(state.texts.size(), "");
  for (std::size_t i = 0; i < state.texts.size(); ++i) {
    const std::string& name = state.texts[i];
    if (onlyTexts != nullptr && wanted.count(Cp437UpperCase(name)) == 0) continue;
    const std::string path = place_.folder + name;
    if (!FileExists(path)) continue;
    const std::string host = ResolvePath(path);
    const std::string hostName =
        host.substr(host.rfind('/') == std::string::npos ? 0 : host.rfind('/') + 1);
    // The tree's own files are never texts of the snapshot.
    if (hostName == treeName || hostName == levelName) continue;
    hostNames[i] = hostName;
    // Two linked names can resolve to the same host file; it is read once and both entries of
    // hostNames refer to it.
    if (ids.count(hostName) != 0) continue;
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      hostNames[i].clear();
      continue;
    }
    auto hit = cache_.find(hostName);
    // Size, both times, inode and device all have to match. A file replaced by another of equal
    // size and modification time still shows up by its inode or its change time.
    if (hit != cache_.end() && hit->second.trusted && hit->second.size == st.st_size &&
        hit->second.mtime == Nanos(st.st_mtim) && hit->second.ctime == Nanos(st.st_ctim) &&
        hit->second.ino == st.st_ino && hit->second.dev == st.st_dev) {
      git_oid oid;
      // A matching cache entry proves the id, not that the blob is stored: comparisons hash
      // without storing, and a snapshot that failed has its objects removed. When writing, the
      // store is therefore asked as well, and the file is stored anew if the blob is absent.
      if (ParseOid(hit->second.id, oid) && (!write || git_odb_exists(odb.get(), &oid) == 1)) {
        ids[hostName] = oid;
        continue;
      }
    }
    git_oid oid;
    struct stat read;
    const FileRead r =
        write ? StoreFile(odb.get(), host, oid, read, detail) : HashFile(host, oid, read, detail);
    if (r == FileRead::Failed) return false;
    if (r == FileRead::Gone) {
      hostNames[i].clear();
      continue;
    }
    // Only ids that went through StoreFile are noted. A blob found through the cache was there
    // before and is not this snapshot's to take back.
    if (write && stored != nullptr) stored->push_back(oid);
    ids[hostName] = oid;
    CachedFile f;
    f.id = OidText(oid);
    f.size = read.st_size;
    f.mtime = Nanos(read.st_mtim);
    f.ctime = Nanos(read.st_ctim);
    f.ino = read.st_ino;
    f.dev = read.st_dev;
    // A file changed 1 second before the start is recorded as untrusted and hashed again next
    // time, since a second change could leave the same times; one changed 5 seconds before is
    // trusted. A time in the future gives a negative age and is untrusted too.
    f.trusted = now - std::max(f.mtime, f.ctime) > kTrustAfterNs;
    cache_[hostName] = f;
    cacheChanged_ = true;
  }
  return true;
}

SnapshotResult History::Take(const ProjectState& state, SnapshotKind kind, std::string_view name,
                             const std::vector<std::string>* onlyTexts) {
  SnapshotResult result;
  if (!repo_) {
    result.status = HistoryStatus::NoHistory;
    return result;
  }
  git_repository* repo = repo_.get();
  // One writer at a time; what a writer that ended midway left is cleared.
  HistoryLock lock;
  if (LockResult held = lock.Take(path_); !held.Held()) {
    result.status = held.status;
    result.detail = std::move(held.detail);
    return result;
  }
  // The last snapshot must be readable: the new one follows it.
  CommitHandle parent;
  TreeHandle parentTree;
  const std::string tip = Tip();
  if (!tip.empty()) {
    git_oid tipOid;
    ParseOid(tip, tipOid);
    if (Make(parent, [&](git_commit** c) { return git_commit_lookup(c, repo, &tipOid); }) != 0 ||
        Make(parentTree, [&](git_tree** t) { return git_commit_tree(t, parent.get()); }) != 0) {
      result.status = HistoryStatus::Damaged;
      result.detail = LastGitError();
      return result;
    }
  }

  auto fail = [&](std::string detail) {
    result.status = HistoryStatus::Failed;
    // An empty detail stands for libgit2's last error, so fail("") has to follow the failing call
    // directly, before another library call replaces the message.
    result.detail = detail.empty() ? LastGitError() : std::move(detail);
    return result;
  };
  // What this snapshot stores; taken back unless it lands (a full disk must
  // not stay fuller for a snapshot that is not there).
  std::vector<git_oid> stored;
  struct TakeBack {
    git_repository* repo;
    std::vector<git_oid>& stored;
    bool landed = false;
    ~TakeBack() {
      // Runs on each early return. The lock was declared before this object and is destroyed after
      // it, so the clean-up still happens while the history is held.
      if (!landed) RemoveUnreachableLoose(repo, stored);
    }
  } takeBack{repo, stored};

  std::vector<std::string> hostNames;
  std::map<std::string, git_oid> ids;
  std::string detail;
  if (!PresentIds(state, onlyTexts, true, hostNames, ids, detail, &stored)) return fail(detail);
  git_oid treeOid, levelOid;
  if (git_blob_create_from_buffer(&treeOid, repo, state.tre.data(), state.tre.size()) != 0) {
    return fail("");
  }
  stored.push_back(treeOid);
  if (git_blob_create_from_buffer(&levelOid, repo, state.tin.data(), state.tin.size()) != 0) {
    return fail("");
  }
  stored.push_back(levelOid);

  TreeBuilderHandle builder;
  // With a selection the new tree starts as a copy of the last one, so texts not selected keep
  // their stored contents, as does a selected text that no longer exists. Without a selection it
  // starts empty, and texts no longer linked drop out. The first snapshot has no parent tree and
  // starts empty either way.
  const git_tree* source = onlyTexts != nullptr ? parentTree.get() : nullptr;
  if (Make(builder, [&](git_treebuilder** b) { return git_treebuilder_new(b, repo, source); }) !=
      0) {
    return fail("");
  }
  if (git_treebuilder_insert(nullptr, builder.get(), TreeFileName(place_).c_str(), &treeOid,
                             GIT_FILEMODE_BLOB) != 0 ||
      git_treebuilder_insert(nullptr, builder.get(), LevelFileName(place_).c_str(), &levelOid,
                             GIT_FILEMODE_BLOB) != 0) {
    return fail("");
  }
  for (const auto& [hostName, oid] : ids) {
    if (git_treebuilder_insert(nullptr, builder.get(), hostName.c_str(), &oid, GIT_FILEMODE_BLOB) !=
        0) {
      return fail("");
    }
  }
  git_oid newTree;
  if (git_treebuilder_write(&newTree, builder.get()) != 0) return fail("");
  stored.push_back(newTree);

  // Tree ids depend only on contents, so equal ids mean that no file differs. A named snapshot is
  // still written, because its name is worth a commit of its own.
  if (kind != SnapshotKind::Named && parentTree &&
      git_oid_equal(&newTree, git_tree_id(parentTree.get()))) {
    takeBack.landed = true;  // all of it is the last snapshot's
    SaveCache();
    result.status = HistoryStatus::Unchanged;
    result.id = tip;
    return result;
  }

  TreeHandle tree;
  if (Make(tree, [&](git_tree** t) { return git_tree_lookup(t, repo, &newTree); }) != 0) {
    return fail("");
  }
  SignatureHandle signature;
  // The user's own git name and address come first; the fixed signature is used when the git
  // configuration has none.
  if (Make(signature, [&](git_signature** s) { return git_signature_default(s, repo); }) != 0 &&
      Make(signature, [&](git_signature** s) {
        return git_signature_now(s, "ZWEIGWERK", "zweigwerk@localhost");
      }) != 0) {
    return fail("");
  }
  const std::string message = MessageOf(kind, name);
  const git_commit* parents[] = {parent.get()};
  git_oid commitOid;
  // The null reference name creates the commit without moving a branch, so it stays unreachable
  // until the sync has succeeded. For the first snapshot the parent count is 0 and the empty entry
  // in parents is not read.
  if (git_commit_create(&commitOid, repo, nullptr, signature.get(), signature.get(), nullptr,
                        message.c_str(), tree.get(), parent ? 1 : 0, parents) != 0) {
    return fail("");
  }
  stored.push_back(commitOid);
  // Every object is on the disk before the branch names the new commit.
  if (!SyncFolder(path_)) return fail("sync");
  if (LockResult update = lock.BeginUpdate({kBranchRef}); !update.Held()) {
    result.status = update.status;
    result.detail = std::move(update.detail);
    return result;
  }
  RefHandle ref;
  int rc = 0;
  if (parent) {
    // The branch moves only if it still stands at the parent read above, so a commit that another
    // program added meanwhile is not lost. The first snapshot gets the same protection from force
    // 0, which fails if the branch exists by now.
    rc = Make(ref, [&](git_reference** r) {
      return git_reference_create_matching(r, repo, kBranchRef, &commitOid, 1,
                                           git_commit_id(parent.get()), "Stand");
    });
  } else {
    rc = Make(ref, [&](git_reference** r) {
      return git_reference_create(r, repo, kBranchRef, &commitOid, 0, "Stand");
    });
  }
  if (rc == GIT_ELOCKED) {
    // Made by another program since it was looked for.
    result.status = HistoryStatus::Locked;
    result.detail = lock.ShownLockName(kBranchRef);
    return result;
  }
  if (rc != 0) return fail("");
  // From here on the branch reaches the objects, and nothing that goes wrong with the tag may take
  // them back.
  takeBack.landed = true;
  lock.EndUpdate();
  result.status = HistoryStatus::Ok;
  result.id = OidText(commitOid);
  if (kind == SnapshotKind::Named) {
    // The tag is a name for the commit; the snapshot is taken without it
    // too, and the name is in its message anyway.
    ObjectHandle target;
    if (Make(target, [&](git_object** o) {
          return git_object_lookup(o, repo, &commitOid, GIT_OBJECT_COMMIT);
        }) == 0) {
      const std::string base = TagNameFor(name);
      // A name in use gets a number: "entwurf", then "entwurf-2", up to "entwurf-999". A name
      // whose lock is not to be had is passed over as well; success or any error other than
      // "exists" ends the search.
      for (int n = 1; n < 1000; ++n) {
        const std::string tag = n == 1 ? base : base + "-" + std::to_string(n);
        if (!lock.BeginUpdate({"refs/tags/" + tag}).Held()) continue;
        git_oid tagOid;
        const int trc = git_tag_create_lightweight(&tagOid, repo, tag.c_str(), target.get(), 0);
        lock.EndUpdate();
        if (trc != GIT_EEXISTS) break;
      }
    }
  }
  SaveCache();
  // The first sync covered the objects; this one brings the moved branch, the tag and the cache to
  // the disk.
  SyncFolder(path_);
  return result;
}

HistoryStatus History::List(std::vector<SnapshotInfo>& out) const {
  out.clear();
  if (!repo_) return HistoryStatus::NoHistory;
  // The tags of named snapshots, by commit.
  std::map<std::string, std::string> tags;
  git_strarray names{};
  if (git_tag_list(&names, repo_.get()) == 0) {
    for (std::size_t i = 0; i < names.count; ++i) {
      git_oid oid;
      const std::string ref = std::string("refs/tags/") + names.strings[i];
      if (git_reference_name_to_id(&oid, repo_.get(), ref.c_str()) == 0) {
        // Lightweight tags, as Take makes them, lead straight to the commit's id. If a commit has
        // several, emplace keeps the first one listed.
        tags.emplace(OidText(oid), names.strings[i]);
      }
    }
    git_strarray_dispose(&names);
  }
  std::string id = Tip();
  // Yields the newest snapshot first, an order that Thin relies on. At an unreadable commit the
  // walk stops with Damaged, and the entries collected so far stay in out.
  while (!id.empty()) {
    git_oid oid;
    ParseOid(id, oid);
    CommitHandle commit;
    if (Make(commit, [&](git_commit** c) { return git_commit_lookup(c, repo_.get(), &oid); }) !=
        0) {
      return HistoryStatus::Damaged;
    }
    SnapshotInfo info;
    info.id = id;
    info.time = git_commit_time(commit.get());
    info.offset = git_commit_time_offset(commit.get());
    const char* summary = git_commit_summary(commit.get());
    info.name = HostTextToCp437(summary != nullptr ? summary : "");
    const char* message = git_commit_message(commit.get());
    info.named = message != nullptr && std::strstr(message, kNamedTrailer) != nullptr;
    auto tag = tags.find(id);
    if (tag != tags.end()) {
      info.tag = tag->second;
      info.named = true;
    }
    out.push_back(std::move(info));
    // Emptied before the parent is looked up, so the loop ends at the commit that has none.
    id.clear();
    if (git_commit_parentcount(commit.get()) > 0)
      id = OidText(*git_commit_parent_id(commit.get(), 0));
  }
  return HistoryStatus::Ok;
}

HistoryStatus History::FileNames(const std::string& id, std::vector<std::string>& names) const {
  names.clear();
  if (!repo_) return HistoryStatus::NoHistory;
  TreeHandle tree;
  git_oid oid;
  // Text that is no id at all is NotFound, while a well-formed id whose commit or tree cannot be
  // read is Damaged.
  if (!ParseOid(id, oid)) return HistoryStatus::NotFound;
  if (!TreeOf(id, tree)) return HistoryStatus::Damaged;
  const std::size_t n = git_tree_entrycount(tree.get());
  for (std::size_t i = 0; i < n; ++i) {
    const git_tree_entry* e = git_tree_entry_byindex(tree.get(), i);
    if (git_tree_entry_type(e) != GIT_OBJECT_BLOB) continue;
    // One name that could lead out of a folder makes the whole snapshot count as damaged, and no
    // partial list is returned.
    if (!PlainSnapshotName(git_tree_entry_name(e))) {
      names.clear();
      return HistoryStatus::Damaged;
    }
    names.push_back(git_tree_entry_name(e));
  }
  return HistoryStatus::Ok;
}

HistoryStatus History::ReadFile(const std::string& id, const std::string& hostName,
                                std::string& bytes) const {
  bytes.clear();
  if (!repo_) return HistoryStatus::NoHistory;
  TreeHandle tree;
  if (!TreeOf(id, tree)) return HistoryStatus::Damaged;
  const git_tree_entry* e = git_tree_entry_byname(tree.get(), hostName.c_str());
  if (e == nullptr || git_tree_entry_type(e) != GIT_OBJECT_BLOB) return HistoryStatus::NotFound;
  BlobHandle blob;
  if (Make(blob, [&](git_blob** b) {
        return git_blob_lookup(b, repo_.get(), git_tree_entry_id(e));
      }) != 0) {
    return HistoryStatus::Damaged;
  }
  // Copied out because the content belongs to the blob, which is freed on return. The entry e in
  // turn belongs to tree and is valid only as long as that handle lives.
  bytes.assign(static_cast<const char*>(git_blob_rawcontent(blob.get())),
               static_cast<std::size_t>(git_blob_rawsize(blob.get())));
  return HistoryStatus::Ok;
}

HistoryStatus History::Check(const std::string& id,
                             const std::vector<std::string>& hostNames) const {
  std::string bytes;
  for (const std::string& name : hostNames) {
    // Reading each file in full is the check itself: StartGit turns on hash verification, so
    // contents that do not fit their id fail here. The first failure is returned and later names
    // are not read.
    const HistoryStatus s = ReadFile(id, name, bytes);
    if (s != HistoryStatus::Ok) return s;
  }
  return HistoryStatus::Ok;
}

bool History::SameTreeFile(const git_tree_entry* e, const ProjectState& state,
                           const std::map<std::string, git_oid>& ids,
                           std::map<std::string, bool>& memo) const {
  const std::string name = git_tree_entry_name(e);
  auto now = ids.find(name);
  if (now != ids.end() && git_oid_equal(&now->second, git_tree_entry_id(e))) return true;
  // Only the record file gets the second, milder comparison; a level file with another id is
  // different.
  if (name != TreeFileName(place_)) return false;
  const std::string key = OidText(*git_tree_entry_id(e));
  // Many snapshots share one record file, so the result is kept by blob id and each blob is loaded
  // at most once. The memo holds for a single state only, which is why callers make a new one for
  // each comparison.
  auto known = memo.find(key);
  if (known != memo.end()) return known->second;
  BlobHandle blob;
  bool same = false;
  if (Make(blob, [&](git_blob** b) {
        return git_blob_lookup(b, repo_.get(), git_tree_entry_id(e));
      }) == 0) {
    const std::string bytes(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                            static_cast<std::size_t>(git_blob_rawsize(blob.get())));
    same = SameButPositions(bytes, state.tre);
  }
  memo[key] = same;
  return same;
}

bool History::PresentFiles(const ProjectState& state, std::map<std::string, git_oid>& ids) {
  std::vector<std::string> hostNames;
  std::string detail;
  if (!PresentIds(state, nullptr, false, hostNames, ids, detail)) return false;
  SaveCache();
  // Both tree files are hashed from the state in memory, not from the disk, so an unsaved tree is
  // compared as it stands. Nothing is stored, and these ids do not enter the cache.
  git_odb_hash(&ids[TreeFileName(place_)], state.tre.data(), state.tre.size(), GIT_OBJECT_BLOB);
  git_odb_hash(&ids[LevelFileName(place_)], state.tin.data(), state.tin.size(), GIT_OBJECT_BLOB);
  return true;
}

HistoryStatus History::Differences(const std::string& id, const ProjectState& state,
                                   std::vector<FileDifference>& out) {
  out.clear();
  if (!repo_) return HistoryStatus::NoHistory;
  TreeHandle tree;
  git_oid check;
  if (!ParseOid(id, check)) return HistoryStatus::NotFound;
  if (!TreeOf(id, tree)) return HistoryStatus::Damaged;
  std::map<std::string, git_oid> ids;
  if (!PresentFiles(state, ids)) return HistoryStatus::Failed;
  const std::string treeName = TreeFileName(place_), levelName = LevelFileName(place_);

  std::vector<FileDifference> treeFiles, texts;
  std::set<std::string> seen;
  std::map<std::string, bool> memo;
  const std::size_t n = git_tree_entrycount(tree.get());
  for (std::size_t i = 0; i < n; ++i) {
    const git_tree_entry* e = git_tree_entry_byindex(tree.get(), i);
    if (git_tree_entry_type(e) != GIT_OBJECT_BLOB) continue;
    const std::string name = git_tree_entry_name(e);
    seen.insert(name);
    auto now = ids.find(name);
    const bool treeFile = name == treeName || name == levelName;
    // The tree files go through SameTreeFile, so a moved editing position alone is no difference;
    // a text is the same only if its id is.
    if (treeFile ? SameTreeFile(e, state, ids, memo)
                 : now != ids.end() && git_oid_equal(&now->second, git_tree_entry_id(e))) {
      continue;
    }
    FileDifference d;
    d.hostName = name;
    d.name = HostTextToCp437(name);
    d.inSnapshot = true;
    d.inPresent = now != ids.end();
    d.treeFile = name == treeName || name == levelName;
    (d.treeFile ? treeFiles : texts).push_back(std::move(d));
  }
  // Texts linked now that the snapshot lacks.
  for (const auto& [name, oid] : ids) {
    if (seen.count(name) != 0) continue;
    FileDifference d;
    d.hostName = name;
    d.name = HostTextToCp437(name);
    d.inPresent = true;
    d.treeFile = name == treeName || name == levelName;
    (d.treeFile ? treeFiles : texts).push_back(std::move(d));
  }
  // Tree files come before texts, whichever of the two loops found them.
  out = std::move(treeFiles);
  out.insert(out.end(), texts.begin(), texts.end());
  return HistoryStatus::Ok;
}

HistoryStatus History::CountDifferences(const std::vector<SnapshotInfo>& snapshots,
                                        const ProjectState& state,
                                        std::vector<DifferenceCount>& out) {
  out.assign(snapshots.size(), DifferenceCount{});
  if (!repo_) return HistoryStatus::NoHistory;
  std::map<std::string, git_oid> ids;
  if (!PresentFiles(state, ids)) return HistoryStatus::Failed;
  const std::string treeName = TreeFileName(place_), levelName = LevelFileName(place_);
  HistoryStatus status = HistoryStatus::Ok;
  std::map<std::string, bool> memo;
  for (std::size_t s = 0; s < snapshots.size(); ++s) {
    TreeHandle tree;
    if (!TreeOf(snapshots[s].id, tree)) {
      status = HistoryStatus::Damaged;
      // A damaged snapshot keeps its default counts and the rest are still counted; the returned
      // status tells that at least one could not be read.
      continue;
    }
    int differing = 0;
    std::size_t presentSeen = 0;
    bool treeDiffers = false;
    const std::size_t n = git_tree_entrycount(tree.get());
    for (std::size_t i = 0; i < n; ++i) {
      const git_tree_entry* e = git_tree_entry_byindex(tree.get(), i);
      const std::string name = git_tree_entry_name(e);
      auto now = ids.find(name);
      const bool same = now != ids.end() && git_oid_equal(&now->second, git_tree_entry_id(e));
      if (now != ids.end()) ++presentSeen;
      if (name == treeName || name == levelName) {
        treeDiffers |= !SameTreeFile(e, state, ids, memo);
      } else if (!same) {
        ++differing;
      }
    }
    // Texts linked now that the snapshot lacks (the tree files it always has).
    differing += static_cast<int>(ids.size() - presentSeen);
    out[s].texts = differing;
    out[s].tree = treeDiffers;
  }
  return status;
}

HistoryStatus History::Thin(const ThinningRule& rule, std::size_t* dropped) {
  if (dropped != nullptr) *dropped = 0;
  if (!repo_) return HistoryStatus::NoHistory;
  HistoryLock lock;
  if (LockResult held = lock.Take(path_); !held.Held()) return held.status;
  std::vector<SnapshotInfo> list;
  const HistoryStatus listed = List(list);
  if (listed != HistoryStatus::Ok) return listed;
  // Which to keep, newest first.
  std::vector<bool> keep(list.size(), true);
  std::size_t automatic = 0;
  std::set<long long> days;
  bool any = false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].named) continue;
    // With keepAll = 2 and automatic snapshots from days 10, 10, 10, 10 and 9, newest first, the
    // first two stay by count, the third as the first seen for day 10, the fourth goes, and the
    // fifth stays for day 9. Named snapshots do not use up the count.
    if (++automatic <= rule.keepAll) continue;
    // The offset makes it the local day: 23:00 UTC on day 0 with an offset of 60 minutes is 86400
    // seconds and falls on day 1.
    const long long day = (list[i].time + list[i].offset * 60LL) / 86400;
    if (days.insert(day).second) continue;  // the newest of its day
    keep[i] = false;
    any = true;
  }
  if (!any) return HistoryStatus::Ok;
  // Rewrite from the oldest dropped one up to the tip.
  std::size_t oldestDropped = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The list runs from new to old, so the last index set here is the oldest dropped one. Commits
    // behind it keep their ids, since nothing before them in the line changes.
    if (!keep[i]) oldestDropped = i;
  }
  git_repository* repo = repo_.get();
  git_oid newParent{};
  bool hasParent = oldestDropped + 1 < list.size();
  if (hasParent) ParseOid(list[oldestDropped + 1].id, newParent);
  std::map<std::string, git_oid> rewritten;
  std::size_t gone = 0;
  // Goes from old to new, because each rewritten commit needs the id of the one before it. For C,
  // B, A with B dropped, newParent starts as A, B is skipped, and C is written again on top of A.
  // If the oldest snapshot of all is dropped, the first kept one becomes a commit without a
  // parent.
  for (std::size_t i = oldestDropped + 1; i-- > 0;) {
    if (!keep[i]) {
      ++gone;
      continue;
    }
    git_oid oid;
    ParseOid(list[i].id, oid);
    CommitHandle commit;
    TreeHandle tree;
    if (Make(commit, [&](git_commit** c) { return git_commit_lookup(c, repo, &oid); }) != 0 ||
        Make(tree, [&](git_tree** t) { return git_commit_tree(t, commit.get()); }) != 0) {
      return HistoryStatus::Damaged;
    }
    CommitHandle parentCommit;
    if (hasParent && Make(parentCommit, [&](git_commit** c) {
                       return git_commit_lookup(c, repo, &newParent);
                     }) != 0) {
      return HistoryStatus::Damaged;
    }
    const git_commit* parents[] = {parentCommit.get()};
    git_oid made;
    // Author, committer, message and tree are carried over, so time, name and trailer stay as they
    // were; only the parent and with it the id change. No reference is moved here, and a return
    // from this loop leaves the old line in force.
    if (git_commit_create(
            &made, repo, nullptr, git_commit_author(commit.get()),
            git_commit_committer(commit.get()), git_commit_message_encoding(commit.get()),
            git_commit_message(commit.get()), tree.get(), hasParent ? 1 : 0, parents) != 0) {
      return HistoryStatus::Failed;
    }
    rewritten[list[i].id] = made;
    newParent = made;
    hasParent = true;
  }
  if (!SyncFolder(path_)) return HistoryStatus::Failed;
  // The newest snapshot is always kept, either by count or as the first of its day, so newParent
  // now is its rewritten form and can replace the old tip.
  git_oid oldTip;
  ParseOid(list.front().id, oldTip);
  if (!lock.BeginUpdate({kBranchRef}).Held()) return HistoryStatus::Locked;
  RefHandle ref;
  if (const int rc = Make(ref,
                          [&](git_reference** r) {
                            // Succeeds only while the branch still stands at the old tip, so a
                            // snapshot added from elsewhere since the listing is not cut off.
                            return git_reference_create_matching(r, repo, kBranchRef, &newParent, 1,
                                                                 &oldTip, "ausgeduennt");
                          });
      rc != 0) {
    return rc == GIT_ELOCKED ? HistoryStatus::Locked : HistoryStatus::Failed;
  }
  for (const SnapshotInfo& info : list) {
    if (info.tag.empty()) continue;
    auto moved = rewritten.find(info.id);
    // Tags on commits older than the oldest dropped one have no rewritten form and already point
    // to the right place. The others are moved with force, as a tag left behind would keep the old
    // line of commits reachable.
    if (moved == rewritten.end()) continue;
    RefHandle tagRef;
    const std::string name = "refs/tags/" + info.tag;
    if (!lock.BeginUpdate({name}).Held()) continue;
    Make(tagRef, [&](git_reference** r) {
      return git_reference_create(r, repo, name.c_str(), &moved->second, 1, "ausgeduennt");
    });
  }
  lock.EndUpdate();
  // The dropped snapshots and the old forms of those written anew are out
  // of the line now: their room is given back, but for what others reach.
  std::vector<git_oid> out;
  // Covers the dropped commits and the old forms of the rewritten ones, but not the untouched
  // older part. It has to come after branch and tags have moved, because until then these objects
  // are still reachable and would not be removed.
  for (std::size_t i = 0; i <= oldestDropped; ++i) {
    git_oid oid;
    if (ParseOid(list[i].id, oid)) AppendObjectsOfCommit(repo, oid, out);
  }
  RemoveUnreachableLoose(repo, out);
  if (dropped != nullptr) *dropped = gone;
  return HistoryStatus::Ok;
}

}  // namespace versions
