// A text file as the editor's loader meets it. Input: the file. The lines
// loaded must be those of the file (split after 255 characters, ended by
// Ctrl-Z); saved and loaded again they stay the same. By the last byte's
// low two bits the heap has little room (1 and 3), so the load stops early
// and says so, or the file cannot be read past its middle (2); the lines
// kept must then be the file's beginning.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "zweig/editor/edit_file.h"
#include "zweig/editor/editor.h"
#include "zweig/editor/editor_buffer.h"

namespace {

// The lines the loader is to make of a file, worked out on its own.
std::vector<std::string> ExpectedLines(std::string_view file) {
  file = file.substr(0, file.find('\x1A'));
  std::vector<std::string> lines;
  std::size_t at = 0;
  bool first = true;
  auto atLineEnd = [&] { return at < file.size() && (file[at] == '\r' || file[at] == '\n'); };
  while (at < file.size()) {
    if (!first && atLineEnd()) {
      if (file[at] == '\r' && at + 1 < file.size() && file[at + 1] == '\n') ++at;
      ++at;
    }
    first = false;
    std::string line;
    while (line.size() < 255 && at < file.size() && !atLineEnd()) line += file[at++];
    lines.push_back(line);
  }
  return lines;
}

// A reader that fails once it has handed out readable bytes.
std::size_t readable = 0;
long FailingReader(std::FILE* file, char* buffer, std::size_t size) {
  if (readable == 0) return -1;
  const std::size_t got = std::fread(buffer, 1, std::min(size, readable), file);
  readable -= got;
  return static_cast<long>(got);
}

std::vector<std::string> Lines(const EditorLine* line) {
  std::vector<std::string> lines;
  for (; line != nullptr; line = line->next) lines.emplace_back(LineString(line->text));
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::StartSession();
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile("T.TXT", file);
  const int mode = size > 0 ? data[size - 1] & 3 : 0;
  const bool tight = mode == 1 || mode == 3;
  if (tight) SetHeapCapacity(kEditorMemoryReserve + 200 + 8 * size);
  if (mode == 2) {
    readable = size / 2;
    SetTextFileReaderForTests(FailingReader);
  }

  EditorLine* first = nullptr;
  const TextLoad result = LoadTextFile(ProgramEditor(), "T.TXT", first);
  SetTextFileReaderForTests(nullptr);
  const std::vector<std::string> loaded = Lines(first);
  const std::vector<std::string> expected = ExpectedLines(file);
  for (const std::string& line : loaded) fuzz::Check(line.size() <= 255, "line too long");
  if (result != TextLoad::kComplete) {
    fuzz::Check(result == TextLoad::kOutOfMemory ? tight : mode == 2,
                "a load stopped without cause");
    fuzz::Check(loaded.size() <= expected.size() &&
                    std::equal(loaded.begin(), loaded.end(), expected.begin(),
                               [](const std::string& l, const std::string& e) {
                                 // the last line kept may be cut by the error
                                 return e.compare(0, l.size(), l) == 0;
                               }),
                "the lines of a load that stopped are not the file's beginning");
  } else {
    fuzz::Check(loaded == expected, "the lines loaded are not the file's");
    // Saved and loaded again, the text is the same.
    ProgramEditor().text.first = first;
    SaveTextFile("T.TXT", ProgramEditor().text);
    std::string joined;
    for (std::size_t i = 0; i < loaded.size(); ++i) {
      if (i > 0) joined += "\r\n";
      joined += loaded[i];
    }
    fuzz::Check(fuzz::ReadFile("T.TXT") == joined, "the saved text is not the lines loaded");
    EditorLine* again = nullptr;
    SetHeapCapacity(kDefaultHeapCapacity);
    fuzz::Check(LoadTextFile(ProgramEditor(), "T.TXT", again) == TextLoad::kComplete &&
                    Lines(again) == loaded,
                "the saved text loads otherwise");
    FreeLines(ProgramEditor(), again);
    ProgramEditor().text.first = nullptr;
  }
  FreeLines(ProgramEditor(), first);
  fuzz::CheckHeapReleased();
  fuzz::EndSession();
  return 0;
}
