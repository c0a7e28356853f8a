#include "common/host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <unordered_set>

#include "common/host/cp437.h"

namespace {

bool NameExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Names are compared without regard to case in their CP437 spelling.
std::string FoldCase(std::string_view cp437) {
  return Cp437UpperCase(cp437);
}

// The CP437 spelling under which an entry of a folder is matched without
// regard to case: the spelling HostTextToCp437 gives it, so that every name
// converted back from the disk (by a list, the current folder or a lookup)
// is found again, and a name that earlier builds wrote in CP437 bytes is
// matched by what those bytes mean. Empty for a name with a character that
// CP437 lacks: no CP437 name is another case of it (such a name is found by
// its exact bytes only).
std::string LookupName(std::string_view entry) {
  bool allCoded = true;
  std::string cp437 = HostTextToCp437(entry, &allCoded);
  return allCoded ? cp437 : std::string();
}

// True when two host names of one folder are spellings of the same name:
// equal, or equal without regard to case in CP437.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const std::string la = LookupName(a), lb = LookupName(b);
  return !la.empty() && FoldCase(la) == FoldCase(lb);
}

// The names of one folder, read at once, by their case-folded CP437
// spelling: the first name in byte order for each. A listing is used again
// while the folder's identity and modification time are what they were when
// it was read, and only when that time lay far enough before the reading
// that a later change shows as a new time (file times move in coarse steps).
struct FolderNames {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  bool stable = false;
  // The folder's host prefix as it was read ("" for the current folder);
  // while held, the listing may answer lookups of names in it before the
  // disk is asked (see HeldFolder).
  std::string hostDir;
  bool held = true;
  std::unordered_map<std::string, std::string> byFolded;
  // Every entry, with true for those listed as regular files.
  std::unordered_map<std::string, bool> entries;
};
constexpr std::size_t kFoldersKept = 16;
constexpr long long kStableAgeNs = 100'000'000;  // 0.1 s
std::vector<FolderNames> folderCache;
long folderReads = 0;

long long Nanoseconds(const timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// Adds a host name to a table of folded spellings, keeping the first in
// byte order for each.
void AddFolded(std::unordered_map<std::string, std::string>& byFolded, std::string_view entry) {
  const std::string lookup = LookupName(entry);
  if (!HasCp437CaseLetter(lookup)) return;
  auto [it, added] = byFolded.try_emplace(FoldCase(lookup), entry);
  if (!added && entry < std::string_view(it->second)) it->second.assign(entry);
}

const FolderNames* ReadFolder(const std::string& hostDir, const std::string& openDir,
                              const struct stat& st) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  DIR* d = opendir(openDir.c_str());
  if (d == nullptr) return nullptr;
  ++folderReads;
  FolderNames names;
  names.device = st.st_dev;
  names.inode = st.st_ino;
  names.modified = st.st_mtim;
  names.stable = Nanoseconds(st.st_mtim) < Nanoseconds(now) - kStableAgeNs;
  names.hostDir = hostDir;
  while (dirent* e = readdir(d)) {
    AddFolded(names.byFolded, e->d_name);
    names.entries.emplace(e->d_name, e->d_type == DT_REG);
  }
  closedir(d);
  for (FolderNames& f : folderCache) {
    if (f.device == st.st_dev && f.inode == st.st_ino) {
      f = std::move(names);
      return &f;
    }
  }
  if (folderCache.size() >= kFoldersKept) folderCache.erase(folderCache.begin());
  folderCache.push_back(std::move(names));
  return &folderCache.back();
}

// The entry of hostDir (a host prefix, empty or ending in "/") that equals
// the CP437 name without regard to case; the smallest in byte order when
// several do. Empty when there is none.
// dirStat, when given, is the folder's state just taken; entryStat, when
// given, gets the found entry's state (not following a link) where it was
// looked at, and is cleared otherwise.
std::string FindCaseVariant(const std::string& hostDir, std::string_view name,
                            const struct stat* dirStat = nullptr,
                            struct stat* entryStat = nullptr) {
  if (entryStat != nullptr) entryStat->st_mode = 0;
  if (!HasCp437CaseLetter(name)) return {};
  const std::string openDir = hostDir.empty() ? "." : hostDir;
  struct stat st;
  if (dirStat != nullptr) {
    st = *dirStat;
  } else if (stat(openDir.c_str(), &st) != 0) {
    return {};
  }
  if (!S_ISDIR(st.st_mode)) return {};
  const FolderNames* names = nullptr;
  for (const FolderNames& f : folderCache) {
    if (f.device == st.st_dev && f.inode == st.st_ino &&
        Nanoseconds(f.modified) == Nanoseconds(st.st_mtim)) {
      names = &f;
    }
  }
  // A listing read too soon after a change is read again once that change
  // lies far enough back.
  if (names != nullptr && !names->stable) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (Nanoseconds(names->modified) < Nanoseconds(now) - kStableAgeNs) names = nullptr;
  }
  if (names != nullptr && !names->stable) {
    // Read while the folder's last change was too recent to rule out one
    // more in the same tick of its clock: a name found there is taken
    // while it is still there (a folder just written, as after a save,
    // is not read again for every name); anything else reads the folder
    // again.
    auto it = names->byFolded.find(FoldCase(name));
    struct stat entry;
    if (it != names->byFolded.end() && lstat((hostDir + it->second).c_str(), &entry) == 0) {
      if (entryStat != nullptr) *entryStat = entry;
      return it->second;
    }
    names = nullptr;
  }
  if (names == nullptr) names = ReadFolder(hostDir, openDir, st);
  if (names == nullptr) return {};
  auto it = names->byFolded.find(FoldCase(name));
  if (it == names->byFolded.end()) return {};
  // The listing holds while the folder is unchanged, so does the kind of
  // file it lists: a regular file needs no second look before it is opened.
  if (entryStat != nullptr) {
    const auto entry = names->entries.find(it->second);
    if (entry != names->entries.end() && entry->second) entryStat->st_mode = S_IFREG;
  }
  return it->second;
}

// The listing of the folder at hostDir when it holds every name the folder
// has now: read from that prefix, stable, and the folder's identity and
// modification time unchanged (the folder is looked at for that, so a
// change by another program shows at once). A listing found out of date
// answers no more lookups this way until the folder is read again.
const FolderNames* HeldFolder(const std::string& hostDir) {
  for (FolderNames& f : folderCache) {
    if (!f.held || f.hostDir != hostDir) continue;
    struct stat st;
    if (f.stable && stat(hostDir.empty() ? "." : hostDir.c_str(), &st) == 0 &&
        f.device == st.st_dev && f.inode == st.st_ino &&
        Nanoseconds(f.modified) == Nanoseconds(st.st_mtim)) {
      return &f;
    }
    f.held = false;
    return nullptr;
  }
  return nullptr;
}

// One name of a path in the two spellings a lookup tries: host, the bytes
// the system is given first (the UTF-8 spelling of a CP437 name), and
// cp437, the name as the programs know it (also tried as raw bytes, as
// earlier builds wrote names, and matched without regard to case).
struct Spelling {
  std::string host;
  std::string cp437;
};

Spelling Spell(std::string_view name, bool fromHost) {
  if (fromHost) return {std::string(name), HostTextToCp437(name)};
  return {Cp437ToHostName(name), std::string(name)};
}

// The entry of hostDir that the name stands for, when its host spelling is
// known to be missing: its raw CP437 bytes, or a spelling in another case.
// Empty when there is none.
std::string FindOtherSpelling(const std::string& hostDir, const Spelling& name,
                              const struct stat* dirStat = nullptr,
                              struct stat* entryStat = nullptr) {
  if (entryStat != nullptr) entryStat->st_mode = 0;
  if (name.cp437 != name.host && NameExists(hostDir + name.cp437)) return name.cp437;
  return FindCaseVariant(hostDir, name.cp437, dirStat, entryStat);
}

std::string FindEntry(const std::string& hostDir, const Spelling& name) {
  if (NameExists(hostDir + name.host)) return name.host;
  return FindOtherSpelling(hostDir, name);
}

// ResolvePath for a path (normalised) in CP437 or, fromHost, in the host's
// bytes. found, when given, gets the state (not following a link) of the
// path returned where the lookup looked at it (a path that exists as
// written, a name of another spelling checked on the disk), and is cleared
// otherwise.
std::string Resolve(std::string p, bool fromHost, struct stat* found = nullptr) {
  if (found != nullptr) found->st_mode = 0;
  p.erase(std::unique(p.begin(), p.end(), [](char a, char b) { return a == '/' && b == '/'; }),
          p.end());
  if (p.empty()) return p;
  // The name of a folder whose names are held is looked up in them alone:
  // as written when the folder has it, else in another case. (A name that
  // the raw CP437 bytes of an earlier build may spell takes the way below.)
  const std::size_t lastSlash = p.rfind('/');
  const std::size_t nameStart = lastSlash == std::string::npos ? 0 : lastSlash + 1;
  if (nameStart < p.size() && !folderCache.empty()) {
    const std::string_view namePart = std::string_view(p).substr(nameStart);
    if (namePart != "." && namePart != "..") {
      const std::string hostDir = Spell(std::string_view(p).substr(0, nameStart), fromHost).host;
      const Spelling name = Spell(namePart, fromHost);
      const FolderNames* held = name.host == name.cp437 ? HeldFolder(hostDir) : nullptr;
      if (held != nullptr) {
        auto entry = held->entries.find(name.host);
        if (entry == held->entries.end() && HasCp437CaseLetter(name.cp437)) {
          const auto variant = held->byFolded.find(FoldCase(name.cp437));
          if (variant != held->byFolded.end()) entry = held->entries.find(variant->second);
        }
        if (entry == held->entries.end()) return hostDir + name.host;
        if (found != nullptr && entry->second) found->st_mode = S_IFREG;
        return hostDir + entry->first;
      }
    }
  }
  // A path that exists as written needs no component looked up.
  const Spelling whole = Spell(p, fromHost);
  struct stat st;
  if (lstat(whole.host.c_str(), found != nullptr ? found : &st) == 0) return whole.host;
  if (found != nullptr) found->st_mode = 0;
  if (whole.cp437 != whole.host && NameExists(whole.cp437)) return whole.cp437;
  // When its folder exists, only the last component is looked up.
  const std::size_t nameEnd = p.back() == '/' ? p.size() - 1 : p.size();
  const std::size_t slash = nameEnd == 0 ? std::string::npos : p.rfind('/', nameEnd - 1);
  if (slash != std::string::npos) {
    const std::string_view dirPart = std::string_view(p).substr(0, slash + 1);
    const std::string_view namePart = std::string_view(p).substr(slash + 1, nameEnd - slash - 1);
    const std::string hostDir = Spell(dirPart, fromHost).host;
    const Spelling name = Spell(namePart, fromHost);
    struct stat dirStat;
    // (A name followed by "/" may exist as written and still fail the test
    // above, when it is no directory.)
    if (namePart != "." && namePart != ".." && stat(hostDir.c_str(), &dirStat) == 0 &&
        (nameEnd == p.size() || !NameExists(hostDir + name.host))) {
      const std::string other = FindOtherSpelling(hostDir, name, &dirStat, found);
      return hostDir + (other.empty() ? name.host : other) + p.substr(nameEnd);
    }
  }
  std::string out;
  std::size_t i = 0;
  if (p[0] == '/') {
    out = "/";
    i = 1;
  }
  bool resolving = true;
  while (i < p.size()) {
    std::size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    const std::string_view comp = std::string_view(p).substr(i, j - i);
    i = j + 1;
    const Spelling name = Spell(comp, fromHost);
    std::string entry;
    if (resolving && comp != "." && comp != "..") {
      entry = FindEntry(out, name);
      if (entry.empty()) resolving = false;  // the rest does not exist: keep it as written
    }
    out += entry.empty() ? name.host : entry;
    if (j < p.size()) out += '/';
  }
  return out;
}

bool StatFollow(const std::string& path, struct stat& st) {
  return stat(path.c_str(), &st) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

void SplitLast(const std::string& path, std::string& dir, std::string& name) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir.clear();
    name = path;
  } else {
    dir = path.substr(0, slash + 1);
    name = path.substr(slash + 1);
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat stA {};
  struct stat stB {};
  return StatFollow(ResolvePath(a), stA) && StatFollow(ResolvePath(b), stB) && SameFile(stA, stB);
}

bool IdentifyFile(std::string_view path, FileIdentity& identity) {
  struct stat st {};
  if (!StatFollow(ResolvePath(path), st)) return false;
  identity = {static_cast<unsigned long long>(st.st_dev),
              static_cast<unsigned long long>(st.st_ino)};
  return true;
}

std::string NormalizePath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string ResolvePath(std::string_view path) {
  return Resolve(NormalizePath(path), false);
}

std::string ResolveHostPath(std::string_view hostPath) {
  return Resolve(std::string(hostPath), true);
}

std::string ResolvedName(std::string_view path) {
  return HostTextToCp437(ResolvePath(path));
}

bool IsBareFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos;
}

bool FileExists(std::string_view path) {
  std::string p = ResolvePath(path);
  struct stat st;
  return !p.empty() && StatFollow(p, st) && S_ISREG(st.st_mode) && access(p.c_str(), R_OK) == 0;
}

bool PathExists(std::string_view path) {
  std::string p = ResolvePath(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return !p.empty() && NameExists(p);
}

bool DirectoryExists(std::string_view path) {
  std::string p = ResolvePath(path);
  struct stat st;
  return !p.empty() && StatFollow(p, st) && S_ISDIR(st.st_mode);
}

bool IsSymbolicLink(std::string_view path) {
  std::string p = ResolvePath(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st;
  return !p.empty() && lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool DeleteFile(std::string_view path) {
  std::string p = ResolvePath(path);
  InvalidateNameCache(p);
  return !p.empty() && unlink(p.c_str()) == 0;
}

bool RenameFile(std::string_view oldPath, std::string_view newPath) {
  std::string from = ResolvePath(oldPath);
  std::string to = ResolvePath(newPath);
  InvalidateNameCache(from);
  InvalidateNameCache(to);
  struct stat stFrom, stTo;
  if (from.empty() || to.empty() || lstat(from.c_str(), &stFrom) != 0) return false;
  if (lstat(to.c_str(), &stTo) == 0) {
    // The target exists: allowed only when it is the same file under a name
    // that differs in case, in the same directory (a pure case change).
    std::string fromDir, fromName, toDir, toName;
    SplitLast(from, fromDir, fromName);
    SplitLast(to, toDir, toName);
    struct stat dirFrom, dirTo;
    if (!SameFile(stFrom, stTo) || !SameNameIgnoringCase(fromName, toName) ||
        !StatFollow(fromDir.empty() ? "." : fromDir, dirFrom) ||
        !StatFollow(toDir.empty() ? "." : toDir, dirTo) || !SameFile(dirFrom, dirTo)) {
      return false;
    }
    // The name takes the spelling written (its UTF-8 spelling, also where
    // it was found in the CP437 bytes of an earlier build).
    std::string written, writtenName;
    SplitLast(NormalizePath(newPath), written, writtenName);
    writtenName = Cp437ToHostName(writtenName);
    if (writtenName == fromName) return true;  // nothing to change
    std::string target = toDir + writtenName;
    return std::rename(from.c_str(), target.c_str()) == 0;
  }
  // renameat2 refuses an existing target atomically; file systems without
  // it fall back to the test above followed by a plain rename.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool ReplaceFile(std::string_view oldPath, std::string_view newPath) {
  std::string from = ResolvePath(oldPath);
  std::string to = ResolvePath(newPath);
  InvalidateNameCache(from);
  InvalidateNameCache(to);
  return !from.empty() && !to.empty() && std::rename(from.c_str(), to.c_str()) == 0;
}

bool MakeDir(std::string_view path) {
  std::string p = ResolvePath(path);
  InvalidateNameCache(p);
  return !p.empty() && mkdir(p.c_str(), 0777) == 0;
}

bool RemoveDir(std::string_view path) {
  std::string p = ResolvePath(path);
  InvalidateNameCache(p);
  return !p.empty() && rmdir(p.c_str()) == 0;
}

bool ChangeDir(std::string_view path) {
  std::string p = ResolvePath(path);
  return !p.empty() && chdir(p.c_str()) == 0;
}

std::string CurrentDir() {
  return HostTextToCp437(CurrentHostDir());
}

std::string CurrentHostDir() {
  std::string buf(256, '\0');
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    buf.resize(buf.size() * 2);
  }
  buf.resize(std::strlen(buf.c_str()));
  if (buf.empty() || buf.back() != '/') buf += '/';
  return buf;
}

long long FileSize(std::string_view path) {
  std::string p = ResolvePath(path);
  struct stat st;
  if (p.empty() || !StatFollow(p, st) || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

void InvalidateNameCache() {
  folderCache.clear();
}

void InvalidateNameCache(std::string_view pathInFolder) {
  if (folderCache.empty()) return;
  std::string path(pathInFolder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  struct stat st;
  if (!StatFollow(dir, st)) return;
  std::erase_if(folderCache, [&st](const FolderNames& f) {
    return f.device == st.st_dev && f.inode == st.st_ino;
  });
}

long FolderReads() {
  return folderReads;
}

FolderListing::FolderListing(std::string_view dir) {
  hostDir_ = ResolvePath(dir);
  if (!hostDir_.empty() && hostDir_.back() != '/') hostDir_ += '/';
  DIR* d = opendir(hostDir_.empty() ? "." : hostDir_.c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    names_.emplace(e->d_name);
    AddFolded(byFolded_, e->d_name);
  }
  closedir(d);
  listed_ = true;
}

std::string FolderListing::PathFor(std::string_view name) {
  bool present = false;
  return PathFor(name, present);
}

std::string FolderListing::PathFor(std::string_view name, bool& present) {
  present = true;
  const Spelling spelling = Spell(name, false);
  if (names_.contains(spelling.host)) return hostDir_ + spelling.host;
  if (spelling.cp437 != spelling.host && names_.contains(spelling.cp437)) {
    return hostDir_ + spelling.cp437;
  }
  if (HasCp437CaseLetter(name)) {
    auto variant = byFolded_.find(FoldCase(name));
    if (variant != byFolded_.end()) return hostDir_ + variant->second;
  }
  present = false;
  names_.insert(spelling.host);
  AddFolded(byFolded_, spelling.host);
  return hostDir_ + spelling.host;
}

namespace {

// Opened without waiting (a named pipe without a writer would block the
// open) and close-on-exec, then checked to be a regular file; only then is
// the descriptor switched back to ordinary reads. p is a regular file by
// its last look.
int OpenRegularFile(const std::string& p, struct stat& st) {
  const int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  // O_NONBLOCK is the only flag of those F_SETFL changes that was given.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int OpenFdRead(std::string_view path, struct stat& st) {
  const std::string p = Resolve(NormalizePath(path), false, &st);
  // (The state of a path found as written is known already, unless it is a
  // link.)
  if (p.empty() || ((st.st_mode == 0 || S_ISLNK(st.st_mode)) && stat(p.c_str(), &st) != 0) ||
      !S_ISREG(st.st_mode)) {
    return -1;
  }
  return OpenRegularFile(p, st);
}

int OpenFdReadHostPath(const std::string& hostPath, struct stat& st) {
  if (hostPath.empty() || stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return OpenRegularFile(hostPath, st);
}

std::FILE* OpenFileRead(std::string_view path) {
  struct stat st;
  const int fd = OpenFdRead(path, st);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "rb");
  if (f == nullptr) close(fd);
  return f;
}

namespace {

// The folder part of a host path, with its final "/"; empty for a bare name.
std::string LinkDirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::string FollowLinks(const std::string& path, int hops) {
  std::string p = path;
  for (int hop = 0; hop < hops; ++hop) {
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = readlink(p.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return {};
    link.resize(static_cast<std::size_t>(n));
    p = link[0] == '/' ? link : LinkDirectoryOf(p) + link;
  }
  return hops == kMaxLinkHops ? std::string() : p;
}

std::string FollowLinks(const std::string& path) {
  return FollowLinks(path, kMaxLinkHops);
}
