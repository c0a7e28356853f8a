// What every fuzz target shares: a scratch folder as the current directory
// for the whole run, every module in its start-up state behind the headless
// terminal before each input, one input cut into several files, and checks
// that end the run with a message.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/host/crt.h"
#include "common/host/file_replace.h"
#include "common/host/heap.h"
#include "common/host/process.h"
#include "common/host/terminal.h"
#include "common/host/video.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/project/tree_store.h"
#include "common/ui/dialogs.h"
#include "common/ui/forms.h"
#include "common/ui/menu.h"
#include "common/ui/string_list.h"
#include "common/ui/window.h"
#include "tests/support/module_reset.h"
#include "zweig/config/desktop.h"
#include "zweig/config/external.h"
#include "zweig/config/options.h"
#include "zweig/main_loop.h"
#include "zweig/output/formatter.h"
#include "zweig/tree_view.h"

namespace fuzz {

// Ends the run as a crash would, so the fuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}
inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// A fresh folder under the temporary directory as the current directory,
// made at the first call and removed when the process ends.
inline const std::filesystem::path& ScratchFolder() {
  static std::filesystem::path path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zw_fuzz_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) Fail("no scratch folder");
    std::filesystem::current_path(pattern);
    SetSyncToDisk(false);  // files replaced for every input need not reach the disk
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchFolder(), ec);
    });
    return std::filesystem::path(pattern);
  }();
  return path;
}

// Empties the scratch folder (made writable again first, for a target that
// took rights away).
inline void ClearScratchFolder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder(), ec)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(entry.path(), ec);
  }
}

inline std::size_t& HeapInUseAtStart() {
  static std::size_t bytes = 0;
  return bytes;
}

// Every module in its start-up state, the headless terminal behind them and
// an empty scratch folder as the current directory. A wait for a key with
// none queued is answered with Esc, and no other program is ever started.
inline void StartSession() {
  ScratchFolder();
  ClearScratchFolder();
  StartHeadlessTerminal();
  SetHeadlessStarvedHandler([] { return uint8_t{27}; });
  SetProgramRunnerForTests([](const std::string&, const std::vector<std::string>&) {
    return ProgramRun{true, 0};
  });
  ResetEveryModule();
  HeapInUseAtStart() = HeapInUse();
}

// Every block taken from the heap budget since StartSession is back.
inline void CheckHeapReleased() {
  Check(HeapInUse() == HeapInUseAtStart(), "heap blocks left in use");
}

inline void EndSession() {
  ResetProjectFiles();
  SetProgramRunnerForTests(nullptr);
  SetHeadlessStarvedHandler(nullptr);
  ResetDesktopForTests();
  ResetTreeView();
  ResetWindows();
  EndTerminal();
  ResetHeap();
}

inline void WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write a scratch file");
}

inline std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::exists(name, ec);
}

// One input as several files: each chunk is a 16-bit little-endian length
// and that many bytes (fewer when the input ends first). At most max chunks
// are taken; the last one taken holds the rest of the input.
inline std::vector<std::string_view> SplitChunks(const uint8_t* data, std::size_t size,
                                                 std::size_t max) {
  std::vector<std::string_view> chunks;
  std::size_t at = 0;
  while (at < size && chunks.size() + 1 < max) {
    std::size_t length = data[at];
    if (at + 1 < size) length |= static_cast<std::size_t>(data[at + 1]) << 8;
    at = std::min(size, at + 2);
    length = std::min(length, size - at);
    chunks.emplace_back(reinterpret_cast<const char*>(data + at), length);
    at += length;
  }
  if (at < size) chunks.emplace_back(reinterpret_cast<const char*>(data + at), size - at);
  return chunks;
}

// Chunk i of SplitChunks, empty when the input ended before it.
inline std::string_view ChunkAt(const std::vector<std::string_view>& chunks, std::size_t i) {
  return i < chunks.size() ? chunks[i] : std::string_view();
}

inline bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The texts of a project bundle: the chunks after the project pair, written
// under the linked file names of the records in file order (each bare name
// once, names that differ only in case being one file) until the texts run
// out. Names in reserved (the bundle's other files) are left out. Returns
// the names and texts written.
inline std::vector<std::pair<std::string, std::string>> WriteLinkedTexts(
    std::string_view tre, const std::vector<std::string_view>& texts,
    const std::vector<std::string>& reserved) {
  std::vector<std::pair<std::string, std::string>> written;
  std::size_t next = 0;
  for (std::size_t at = 0; at + kTopicRecordSize <= tre.size() && next < texts.size();
       at += kTopicRecordSize) {
    TopicRecord record;
    std::memcpy(&record, tre.data() + at, kTopicRecordSize);
    const std::string name = TopicFileName(record);
    if (!IsProjectName(name)) continue;
    bool taken = false;
    for (const auto& w : written) taken = taken || SameNameIgnoringCase(w.first, name);
    for (const auto& r : reserved) taken = taken || SameNameIgnoringCase(r, name);
    if (taken) continue;
    WriteFile(name, texts[next]);
    written.emplace_back(name, std::string(texts[next]));
    ++next;
  }
  return written;
}

// The texts are what they were: nothing wrote over them.
inline void CheckTextsUnchanged(const std::vector<std::pair<std::string, std::string>>& texts) {
  for (const auto& [name, text] : texts) Check(ReadFile(name) == text, "a linked text changed");
}

// Every page of a print file holds at most the top margin (20), the three
// header lines and linesPerPage - 2 text lines (97), with one more line when
// the page is the last. The printer's codes at the start and the end are
// left out (they may hold any byte).
inline void CheckPrintPages(std::string_view prt, std::size_t initBytes, std::size_t resetBytes) {
  prt.remove_prefix(std::min(initBytes, prt.size()));
  prt.remove_suffix(std::min(resetBytes, prt.size()));
  std::size_t lines = 0;
  for (char c : prt) {
    if (c == '\n') ++lines;
    if (c == '\f') lines = 0;
    Check(lines <= 121, "a print page holds too many lines");
  }
}

}  // namespace fuzz
