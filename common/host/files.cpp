#include "common/host/files.h"

#include <dirent.h>
#include <fcntl.h>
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

constexpr std::size_t kReadBufferSize = 256 * 1024;
constexpr std::size_t kRecordBufferSize = 64 * 1024;
constexpr char kCtrlZ = 26;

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
  std::unordered_map<std::string, std::string> byFolded;
  std::unordered_set<std::string> regularFiles;  // the entries listed as regular files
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

const FolderNames* ReadFolder(const std::string& openDir, const struct stat& st) {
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
  while (dirent* e = readdir(d)) {
    AddFolded(names.byFolded, e->d_name);
    if (e->d_type == DT_REG) names.regularFiles.emplace(e->d_name);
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
  if (names == nullptr) names = ReadFolder(openDir, st);
  if (names == nullptr) return {};
  auto it = names->byFolded.find(FoldCase(name));
  if (it == names->byFolded.end()) return {};
  // The listing holds while the folder is unchanged, so does the kind of
  // file it lists: a regular file needs no second look before it is opened.
  if (entryStat != nullptr && names->regularFiles.contains(it->second)) {
    entryStat->st_mode = S_IFREG;
  }
  return it->second;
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

// Splits a normalised path into its directory prefix (empty or ending in
// "/") and its last component.
void SplitLast(const std::string& path, std::string& dir, std::string& name) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir.clear();
    name = path;
  } else {
    dir = path.substr(0, slash + 1);
    name = path.substr(slash + 1);
  }
}

bool StatFollow(const std::string& path, struct stat& st) {
  return stat(path.c_str(), &st) == 0;
}

// Matches one part (name or extension) of a DOS pattern: "*" any run of
// characters, "?" one character or nothing once the part is used up.
bool MatchPart(std::string_view pat, std::string_view s) {
  std::size_t p = 0, i = 0;
  std::size_t starP = std::string_view::npos, starI = 0;
  while (true) {
    if (p < pat.size() && pat[p] == '*') {
      starP = p++;
      starI = i;
      continue;
    }
    if (i == s.size()) {
      // Remaining "?" and "*" match nothing at the end of the part.
      while (p < pat.size() && (pat[p] == '?' || pat[p] == '*')) ++p;
      if (p == pat.size()) return true;
    } else if (p < pat.size() && (pat[p] == '?' || Cp437Upper(pat[p]) == Cp437Upper(s[i]))) {
      ++p;
      ++i;
      continue;
    }
    if (starP == std::string_view::npos || starI >= s.size()) return false;
    p = starP + 1;
    i = ++starI;
  }
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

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
  const Spelling spelling = Spell(name, false);
  if (names_.contains(spelling.host)) return hostDir_ + spelling.host;
  if (spelling.cp437 != spelling.host && names_.contains(spelling.cp437)) {
    return hostDir_ + spelling.cp437;
  }
  if (HasCp437CaseLetter(name)) {
    auto variant = byFolded_.find(FoldCase(name));
    if (variant != byFolded_.end()) return hostDir_ + variant->second;
  }
  names_.insert(spelling.host);
  AddFolded(byFolded_, spelling.host);
  return hostDir_ + spelling.host;
}

// Opened without waiting (a named pipe without a writer would block the
// open) and close-on-exec, then checked to be a regular file; only then is
// the descriptor switched back to ordinary reads.
int OpenFdRead(std::string_view path, struct stat& st) {
  const std::string p = Resolve(NormalizePath(path), false, &st);
  // (The state of a path found as written is known already, unless it is a
  // link.)
  if (p.empty() || ((st.st_mode == 0 || S_ISLNK(st.st_mode)) && stat(p.c_str(), &st) != 0) ||
      !S_ISREG(st.st_mode)) {
    return -1;
  }
  const int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  // O_NONBLOCK is the only flag of those F_SETFL changes that was given.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::FILE* OpenFileRead(std::string_view path) {
  struct stat st;
  const int fd = OpenFdRead(path, st);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "rb");
  if (f == nullptr) close(fd);
  return f;
}

// ---------------------------------------------------------------- TextReader

TextReader::~TextReader() {
  Close();
}

bool TextReader::Open(std::string_view path) {
  Close();
  error_ = false;
  ended_ = false;
  pos_ = len_ = 0;
  file_ = OpenFileRead(path);
  if (file_ == nullptr) return false;
  std::setvbuf(file_, nullptr, _IONBF, 0);  // reads go straight into buf_
  // Not value-initialised: only the part that a read fills is ever touched.
  buf_.reset(new char[kReadBufferSize]);
  return true;
}

int TextReader::Peek() {
  if (pos_ < len_) return static_cast<unsigned char>(buf_[pos_]);
  if (ended_ || file_ == nullptr) return EOF;
  pos_ = 0;
  clearKnown_ = false;
  len_ = std::fread(buf_.get(), 1, kReadBufferSize, file_);
  if (len_ < kReadBufferSize) {
    if (std::ferror(file_)) error_ = true;
    ended_ = true;
  }
  if (const void* z = std::memchr(buf_.get(), kCtrlZ, len_)) {
    len_ = static_cast<std::size_t>(static_cast<const char*>(z) - buf_.get());
    ended_ = true;
  }
  if (len_ == 0) {
    ended_ = true;
    return EOF;
  }
  return static_cast<unsigned char>(buf_[pos_]);
}

int TextReader::Get() {
  int c = Peek();
  if (c != EOF) ++pos_;
  return c;
}

namespace {

// The first CR or LF in [p, end), or end: sixteen bytes at a time where the
// processor has SSE2.
const char* FindLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  while (p < end && *p != '\r' && *p != '\n') ++p;
  return p;
}

#if defined(__SSE2__)
// Set bits of a mask (without relying on a popcount instruction).
std::size_t BitCount(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<std::size_t>((x * 0x0101010101010101u) >> 56);
}

// Bit i set where byte i of the 64 bytes v[0..3] equals the byte in what.
uint64_t Matches64(const __m128i (&v)[4], __m128i what) {
  uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v[k], what)));
    mask |= static_cast<uint64_t>(bits) << (16 * k);
  }
  return mask;
}
#endif

// Passes over the lines that start at p and end before limit, as long as
// none is longer than maxLength (each is one line to ReadLine), 64 bytes at
// a time where the processor has SSE2; adds their number to count and
// returns the start of the first line not passed over. limit must lie
// before the end of the buffer.
const char* SkipShortLines(const char* p, const char* limit, std::size_t maxLength,
                           std::size_t& count) {
#if defined(__SSE2__)
  constexpr std::size_t kBlock = 64;
  // Lines between two line ends of one block are never longer than that.
  if (maxLength < kBlock) return p;
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const char* lineStart = p;
  uint64_t afterCr = 0;  // 1 when the byte before the block is a CR
  for (const char* q = p; limit - q >= static_cast<std::ptrdiff_t>(kBlock); q += kBlock) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k)
      v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * k));
    const uint64_t crs = Matches64(v, cr);
    const uint64_t lfs = Matches64(v, lf);
    const uint64_t any = crs | lfs;
    if (any == 0) {
      if (static_cast<std::size_t>(q + kBlock - lineStart) > maxLength) break;
      afterCr = 0;
      continue;
    }
    if (static_cast<std::size_t>(q + __builtin_ctzll(any) - lineStart) > maxLength) break;
    // A LF right behind a CR ends no line of its own.
    count += BitCount(crs | (lfs & ~((crs << 1) | afterCr)));
    afterCr = crs >> 63;
    lineStart = q + kBlock - __builtin_clzll(any);  // behind the block's last CR or LF
  }
  // A CR that ended the last block and the LF behind it end one line.
  if (afterCr != 0 && *lineStart == '\n') ++lineStart;
  return lineStart;
#else
  (void)limit;
  (void)maxLength;
  (void)count;
  return p;
#endif
}

}  // namespace

bool TextReader::ReadLine(std::string& line, std::size_t maxLength) {
  line.clear();
  continues_ = false;
  if (maxLength == 0) maxLength = 1;
  if (Peek() == EOF) return false;
  while (true) {
    const char* start = buf_.get() + pos_;
    const char* end = buf_.get() + len_;
    const std::size_t room = maxLength - line.size();
    if (room < static_cast<std::size_t>(end - start)) end = start + room;
    const char* p = FindLineEnd(start, end);
    line.append(start, p);
    pos_ = static_cast<std::size_t>(p - buf_.get());
    if (line.size() == maxLength) {
      // A full piece: the rest of a longer line comes as the next line; a
      // line end right behind the piece belongs to it.
      int c = Peek();
      if (c == '\r' || c == '\n') {
        Get();
        if (c == '\r' && Peek() == '\n') Get();
      } else {
        continues_ = c != EOF;
      }
      return !error_;
    }
    if (p < end) {
      // The line end: CR LF, LF or a lone CR; the buffer is only refilled
      // when a CR is its last byte.
      if (*p == '\n' || p + 1 < buf_.get() + len_) {
        pos_ += *p == '\r' && p[1] == '\n' ? 2 : 1;
        return true;
      }
      int c = Get();
      if (c == '\r' && Peek() == '\n') Get();
      return true;
    }
    if (Peek() == EOF) return !error_;  // last line without a line end
  }
}
std::size_t TextReader::SkipLines(std::size_t maxLength,
                                  const std::function<std::size_t(std::string_view)>& find) {
  if (maxLength == 0) maxLength = 1;
  std::size_t skipped = 0;
  while (Peek() != EOF) {
    const char* const base = buf_.get();
    const char* const end = base + len_;
    // The end of the line at pos_, known from an earlier call while the
    // same line is read piece by piece.
    if (!clearKnown_ || pos_ < clearFrom_ || pos_ > clearTo_) {
      clearKnown_ = true;
      clearFrom_ = pos_;
      clearTo_ = static_cast<std::size_t>(FindLineEnd(base + pos_, end) - base);
    }
    const std::size_t found = find(std::string_view(base + pos_, len_ - pos_));
    const char* const wanted = found == std::string_view::npos ? end : base + pos_ + found;
    const char* p = base + pos_;
    const char* e = base + clearTo_;
    for (;;) {
      if (e == end || wanted < e) {
        // The line goes on beyond the buffer, or holds the place: whole
        // pieces before the place are passed over, and before the buffer's
        // last byte, which must stay to tell whether a line end follows.
        const char* const stop = std::min(wanted, e == end ? end - 1 : e);
        const std::size_t pieces = stop > p ? static_cast<std::size_t>(stop - p) / maxLength : 0;
        pos_ = static_cast<std::size_t>(p - base) + pieces * maxLength;
        return skipped + pieces;
      }
      const char* next = e + 1;
      if (*e == '\r') {
        if (next == end) {  // a LF may follow in the next fill
          pos_ = static_cast<std::size_t>(p - base);
          return skipped;
        }
        if (*next == '\n') ++next;
      }
      if (wanted < next) {  // the place is the line end itself
        pos_ = static_cast<std::size_t>(p - base);
        return skipped;
      }
      const std::size_t length = static_cast<std::size_t>(e - p);
      skipped += length == 0 ? 1 : (length + maxLength - 1) / maxLength;
      p = next;
      if (p == end) break;
      p = SkipShortLines(p, std::min(wanted, end - 1), maxLength, skipped);
      e = FindLineEnd(p, end);
      clearFrom_ = static_cast<std::size_t>(p - base);
      clearTo_ = static_cast<std::size_t>(e - base);
    }
    pos_ = len_;
  }
  return skipped;
}

bool TextReader::ReadLineCut(std::string& line, std::size_t maxLength) {
  if (!ReadLine(line, maxLength)) return false;
  while (continues_) {
    const char* start = buf_.get() + pos_;
    const char* end = buf_.get() + len_;
    const char* p = FindLineEnd(start, end);
    pos_ = static_cast<std::size_t>(p - buf_.get());
    if (p < end) {
      int c = Get();
      if (c == '\r' && Peek() == '\n') Get();
      continues_ = false;
    } else if (Peek() == EOF) {
      continues_ = false;
    }
  }
  return !error_;
}

bool TextReader::AtEnd() {
  return Peek() == EOF;
}

bool TextReader::Close() {
  if (file_ == nullptr) return true;
  bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  pos_ = len_ = 0;
  ended_ = true;
  buf_.reset();
  return ok;
}

// ---------------------------------------------------------------- TextWriter

bool TextWriter::Create(std::string_view path) {
  return file_.Begin(path);
}

void TextWriter::Write(std::string_view bytes) {
  if (!file_.Active()) file_.Fail();
  if (!bytes.empty()) file_.Write(bytes);
}

void TextWriter::WriteLine(std::string_view bytes) {
  Write(bytes);
  Write("\r\n");
}

bool TextWriter::Close() {
  if (!file_.Active()) return !file_.Failed();
  if (file_.Failed()) {
    file_.Discard();
    return false;
  }
  return file_.Commit();
}

// ---------------------------------------------------------------- RecordFile

RecordFile::~RecordFile() {
  out_.Discard();  // a created file not closed is dropped
  Close();
}

bool RecordFile::OpenRead(std::string_view path, std::size_t recordSize) {
  Close();
  error_ = false;
  size_ = recordSize;
  if (recordSize == 0) return false;
  struct stat st;
  fd_ = OpenFdRead(path, st);
  if (fd_ < 0) return false;
  buffer_.resize(kRecordBufferSize);
  pos_ = len_ = 0;
  return true;
}

bool RecordFile::Create(std::string_view path, std::size_t recordSize) {
  Close();
  error_ = false;
  size_ = recordSize;
  if (recordSize == 0) return false;
  return out_.Begin(path);
}

bool RecordFile::Fill() {
  pos_ = len_ = 0;
  for (;;) {
    const ssize_t n = read(fd_, buffer_.data(), buffer_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = true;
    if (n <= 0) return false;
    len_ = static_cast<std::size_t>(n);
    return true;
  }
}

bool RecordFile::Read(void* record) {
  if (fd_ < 0) {
    error_ = true;
    return false;
  }
  auto* out = static_cast<char*>(record);
  std::size_t got = 0;
  while (got < size_) {
    if (pos_ == len_ && !Fill()) break;
    const std::size_t n = std::min(size_ - got, len_ - pos_);
    std::memcpy(out + got, buffer_.data() + pos_, n);
    pos_ += n;
    got += n;
  }
  if (got == size_) return true;
  if (got != 0) error_ = true;  // a short record (a read error is set by Fill)
  return false;
}

bool RecordFile::Write(const void* record) {
  if (!out_.Active() || !out_.Write(record, size_)) {
    error_ = true;
    return false;
  }
  return true;
}

bool RecordFile::AtEnd() {
  if (fd_ < 0) return true;
  return pos_ == len_ && !Fill();
}

bool RecordFile::Close() {
  if (out_.Active()) {
    if (error_ || out_.Failed()) {
      out_.Discard();
      error_ = true;
    } else if (!out_.Commit()) {
      error_ = true;
    }
    return !error_;
  }
  if (fd_ < 0) return !error_;
  if (close(fd_) != 0) error_ = true;
  fd_ = -1;
  buffer_ = {};
  pos_ = len_ = 0;
  return !error_;
}

// ---------------------------------------------------------- directory search

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // "." and ".." have no extension; any other name's extension follows its
  // last dot.
  std::string_view base = name, ext;
  if (name != "." && name != "..") {
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
      base = name.substr(0, dot);
      ext = name.substr(dot + 1);
    }
  }
  std::string_view pbase = pattern, pext;
  std::size_t dot = pattern.rfind('.');
  if (dot != std::string_view::npos) {
    pbase = pattern.substr(0, dot);
    pext = pattern.substr(dot + 1);
  }
  return MatchPart(pbase, base) && MatchPart(pext, ext);
}

int FindFirst(std::string_view pathPattern, uint8_t attrMask, SearchRec& rec) {
  rec.pending_.reset();
  rec.next_ = 0;
  std::string dir, pattern;
  SplitLast(NormalizePath(pathPattern), dir, pattern);
  dir = ResolvePath(dir);
  const std::string openDir = dir.empty() ? "." : dir;
  struct stat dirSt;
  if (!StatFollow(openDir, dirSt) || !S_ISDIR(dirSt.st_mode)) return kDosPathNotFound;
  DIR* d = opendir(openDir.c_str());
  if (d == nullptr) return kDosPathNotFound;
  // Names as the programs know them; a name that is not UTF-8 or holds a
  // character CP437 lacks cannot be shown or given back, and is left out.
  std::vector<std::string> names;
  std::string cp437;
  while (dirent* e = readdir(d)) {
    if (HostNameToCp437(e->d_name, cp437)) names.push_back(cp437);
  }
  closedir(d);
  // "." and ".." first, as a directory lists them; the rest in name order.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    int ra = a == "." ? 0 : a == ".." ? 1 : 2;
    int rb = b == "." ? 0 : b == ".." ? 1 : 2;
    return ra != rb ? ra < rb : a < b;
  });
  struct stat rootSt;
  bool isRoot = StatFollow("/", rootSt) && SameFile(rootSt, dirSt);

  auto found = std::make_shared<std::vector<SearchRec>>();
  for (const std::string& name : names) {
    bool dots = name == "." || name == "..";
    if (dots && (isRoot || !(attrMask & kAttrDirectory))) continue;
    if (!WildcardMatch(pattern, name)) continue;
    std::string full = dir + Cp437ToHostName(name);
    struct stat st;
    if (!StatFollow(full, st)) continue;  // dangling link or vanished entry
    uint8_t attr = 0;
    if (S_ISDIR(st.st_mode)) {
      attr |= kAttrDirectory;
    } else if (S_ISREG(st.st_mode)) {
      attr |= kAttrArchive;
    } else {
      continue;  // devices, pipes and sockets are no files to offer
    }
    if (name[0] == '.' && !dots) attr |= kAttrHidden;
    if (!dots && access(full.c_str(), W_OK) != 0) attr |= kAttrReadOnly;
    // Read-only and archive entries always match; hidden, system and
    // directory entries only when the mask names each of their attributes.
    if (attr & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~attrMask) continue;
    SearchRec r;
    r.name = name;
    r.attr = attr;
    r.time = PackDosTimeFromUnix(st.st_mtime);
    r.size = st.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    found->push_back(std::move(r));
  }
  rec.pending_ = std::move(found);
  return FindNext(rec);
}

std::vector<std::string> FolderEntryNames(std::string_view dir) {
  const std::string hostDir = ResolvePath(NormalizePath(dir));
  std::vector<std::string> names;
  DIR* d = opendir(hostDir.empty() ? "." : hostDir.c_str());
  if (d == nullptr) return names;
  std::string cp437;
  while (dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (HostNameToCp437(name, cp437)) names.push_back(cp437);
  }
  closedir(d);
  return names;
}

int FindNext(SearchRec& rec) {
  if (!rec.pending_ || rec.next_ >= rec.pending_->size()) return kDosNoMoreFiles;
  const SearchRec& r = (*rec.pending_)[rec.next_++];
  rec.name = r.name;
  rec.attr = r.attr;
  rec.time = r.time;
  rec.size = r.size;
  return kDosOk;
}

// ------------------------------------------------------------ DOS date/time

uint32_t PackDosTime(const DosDateTime& dt) {
  // The DOS encoding holds 1980-01-01 to 2107-12-31; other dates are pinned
  // to the nearest end.
  if (dt.year < 1980) return (0u << 25) | (1u << 21) | (1u << 16);
  if (dt.year > 2107) {
    return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  }
  uint32_t date = (static_cast<uint32_t>(dt.year - 1980) << 9) |
                  (static_cast<uint32_t>(dt.month & 0x0F) << 5) |
                  static_cast<uint32_t>(dt.day & 0x1F);
  uint32_t time = (static_cast<uint32_t>(dt.hour & 0x1F) << 11) |
                  (static_cast<uint32_t>(dt.minute & 0x3F) << 5) |
                  static_cast<uint32_t>((dt.second / 2) & 0x1F);
  return (date << 16) | time;
}

DosDateTime UnpackDosTime(uint32_t packed) {
  uint32_t date = packed >> 16, time = packed & 0xFFFF;
  DosDateTime dt;
  dt.year = static_cast<int>(date >> 9) + 1980;
  dt.month = static_cast<int>((date >> 5) & 0x0F);
  dt.day = static_cast<int>(date & 0x1F);
  dt.hour = static_cast<int>(time >> 11);
  dt.minute = static_cast<int>((time >> 5) & 0x3F);
  dt.second = static_cast<int>(time & 0x1F) * 2;
  return dt;
}

uint32_t PackDosTimeFromUnix(std::time_t t) {
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return PackDosTime({1980, 1, 1, 0, 0, 0});
  return PackDosTime(
      {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}
