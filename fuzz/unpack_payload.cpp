// The files an unpacking program carries, as its reader and the unpacking
// meet them. Input: a byte choosing the form, then
//  - even: the program file itself, bytes and payload as they come;
//  - odd: chunks (see SplitChunks): a control chunk (u32 offset of a byte
//    to flip in the payload, the flip's mask, and whether a link to a
//    folder outside is planted where the first entry's first name goes),
//    then per entry a chunk of its path (the first byte its kind and
//    permission bits) and a chunk of its data, appended as the build tool
//    appends them.
// The payload read must hold plain relative paths and come back the same
// when written again. Unpacked into a folder, nothing may appear outside
// it, nothing goes through a link, a link made leads into the folder, and
// a part is written whole or not at all.
#include <string>
#include <vector>

#include "common/host/files.h"
#include "common/package/payload.h"
#include "common/package/unpack.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxEntries = 12;
constexpr char kProgramBytes[] =
    "\x7f"
    "ELF";

uint32_t Number(std::string_view bytes, std::size_t at, std::size_t length) {
  uint32_t value = 0;
  for (std::size_t i = 0; i < length && at + i < bytes.size(); ++i) {
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return value;
}

// The program file from the entries in the chunks, with one byte flipped;
// the name the planted link takes, when one is planted.
std::string BuildProgram(const std::vector<std::string_view>& chunks, std::string& planted) {
  std::vector<package::PayloadEntry> entries;
  for (std::size_t i = 1; i < chunks.size() && entries.size() < kMaxEntries; i += 2) {
    const std::string_view path = chunks[i];
    package::PayloadEntry entry;
    const unsigned flags = path.empty() ? 0 : static_cast<unsigned char>(path[0]);
    entry.link = (flags & 1) != 0;
    entry.mode = 0600 | ((flags >> 1) & 077);
    entry.path = std::string(path.substr(path.empty() ? 0 : 1));
    entry.data = std::string(fuzz::ChunkAt(chunks, i + 1));
    entries.push_back(std::move(entry));
  }
  const std::string_view control = fuzz::ChunkAt(chunks, 0);
  if (Number(control, 5, 1) != 0 && !entries.empty()) {
    planted = entries[0].path.substr(0, entries[0].path.find('/'));
  }
  fuzz::WriteFile("prog", kProgramBytes);
  fuzz::Check(package::AppendPayload("prog", entries), "the payload was not appended");
  std::string bytes = fuzz::ReadFile("prog");
  const std::size_t payload = bytes.size() - (sizeof kProgramBytes - 1);
  const std::size_t at = (sizeof kProgramBytes - 1) + Number(control, 0, 4) % payload;
  bytes[at] = static_cast<char>(bytes[at] ^ Number(control, 4, 1));
  return bytes;
}

// Every name in the scratch folder, links not followed, lies in one of the
// folders the run may use.
void CheckNothingOutside() {
  const fs::path& scratch = fuzz::ScratchFolder();
  for (const auto& entry : fs::directory_iterator(scratch)) {
    const std::string name = entry.path().filename().string();
    fuzz::Check(name == "prog" || name == "again" || name == "root" || name == "outside",
                "a file beside the folder unpacked into");
  }
  fuzz::Check(fs::is_empty(scratch / "outside"), "a file written through a link");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The unpacking needs no screen or other module: an empty scratch folder
  // is enough.
  fuzz::ScratchFolder();
  fuzz::ClearScratchFolder();
  InvalidateNameCache();
  fs::create_directory("outside");
  fs::create_directory("root");

  std::string planted;
  if ((data[0] & 1) == 0) {
    fuzz::WriteFile("prog", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  } else {
    fuzz::WriteFile(
        "prog", BuildProgram(fuzz::SplitChunks(data + 1, size - 1, 2 * kMaxEntries + 1), planted));
  }
  if (!planted.empty()) {
    std::error_code ec;
    if (package::IsPlainRelativePath(planted)) {
      fs::create_symlink("../outside", fs::path("root") / planted, ec);
    }
    if (ec || !package::IsPlainRelativePath(planted)) planted.clear();
  }

  std::vector<package::PayloadEntry> entries;
  if (package::ReadPayload("prog", entries) != package::PayloadStatus::Ok) {
    fuzz::Check(entries.empty(), "entries of a payload not taken");
    return 0;
  }
  for (const package::PayloadEntry& entry : entries) {
    fuzz::Check(package::IsPlainRelativePath(entry.path), "a path that is not plain");
    fuzz::Check(entry.mode <= 0777, "permission bits beyond rwx");
  }

  // Written again, the entries come back as they were, all of them intact.
  fuzz::WriteFile("again", kProgramBytes);
  fuzz::Check(package::AppendPayload("again", entries), "the payload was not written again");
  std::vector<package::PayloadEntry> again;
  fuzz::Check(package::ReadPayload("again", again) == package::PayloadStatus::Ok,
              "a payload written again is not read");
  fuzz::Check(again.size() == entries.size(), "entries lost when written again");
  for (std::size_t i = 0; i < again.size(); ++i) {
    fuzz::Check(again[i].path == entries[i].path && again[i].mode == entries[i].mode &&
                    again[i].link == entries[i].link && again[i].data == entries[i].data &&
                    again[i].intact,
                "an entry changed when written again");
  }

  const std::string root = (fuzz::ScratchFolder() / "root").string();
  const package::UnpackOutcome outcome =
      package::UnpackPart(entries, "", root, [](const std::string&) {});
  CheckNothingOutside();
  std::size_t names = 0;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
    ++names;
    if (!it->is_symlink()) continue;
    const std::string target = fs::read_symlink(it->path()).string();
    if (!planted.empty() && it->path().filename() == planted) continue;
    fuzz::Check(package::IsPlainRelativePath(target), "a link made that leads out");
  }
  if (outcome == package::UnpackOutcome::Written) {
    for (const package::PayloadEntry& entry : entries) {
      const fs::path path = fs::path(root) / entry.path;
      const bool link = fs::is_symlink(fs::symlink_status(path));
      fuzz::Check(entry.intact, "a damaged file written");
      fuzz::Check(link == entry.link, "an entry written as another kind");
      if (!link && (entry.mode & 0400) != 0) {
        fuzz::Check(fuzz::ReadFile(path.string()) == entry.data, "a file written wrong");
      }
    }
  } else {
    fuzz::Check(names == (planted.empty() ? 0u : 1u), "a part left half written");
  }
  return 0;
}
