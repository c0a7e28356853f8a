// A text file as the formatter meets it. Input: width, indent and alignment
// bytes, then the file. The formatted file must hold the same words in the
// same order, no line longer than the width unless it holds a single word,
// and no work file may be left behind.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

// The words of a text: runs of characters other than the blank and the
// line ends, up to a Ctrl-Z.
std::vector<std::string_view> Words(std::string_view text) {
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    at = text.find_first_not_of(" \r\n", at);
    if (at == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" \r\n", at);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  fuzz::StartSession();
  const uint8_t width = data[0];
  const uint8_t indent = data[1];
  const char alignment = static_cast<char>(data[2]);
  const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
  fuzz::WriteFile("T.TXT", text);

  fuzz::Check(FormatFile("", "T.TXT", width, indent, alignment),
              "a readable text could not be formatted");
  const std::string result = fuzz::ReadFile("T.TXT");
  fuzz::Check(Words(result) == Words(text), "the words changed");
  std::size_t at = 0;
  while (at < result.size()) {
    std::size_t end = result.find("\r\n", at);
    fuzz::Check(end != std::string::npos, "a line without its end");
    std::string_view line(result.data() + at, end - at);
    if (line.size() > width) {
      if (line.back() == ' ') line.remove_suffix(1);
      fuzz::Check(Words(line).size() <= 1, "a line longer than the width holds several words");
    }
    at = end + 2;
  }
  fuzz::Check(!std::filesystem::exists("work.$$$"), "the work file is left");
  fuzz::CheckHeapReleased();
  fuzz::EndSession();
  return 0;
}
