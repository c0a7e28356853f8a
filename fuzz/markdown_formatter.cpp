// A Markdown text as the formatter of Markdown texts meets it. Input: width
// and alignment bytes, then the file. Formatted or refused, the text must
// hold the same words in the same order, and a refused text must be left
// as it was.
#include "zweig/output/markdown_formatter.h"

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
  if (size < 2) return 0;
  fuzz::StartSession();
  const uint8_t width = data[0];
  const char alignment = static_cast<char>(data[1]);
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  fuzz::WriteFile("T.TXT", text);
  const bool formatted = FormatMarkdownFile("", "T.TXT", width, alignment);
  const std::string result = fuzz::ReadFile("T.TXT");
  if (formatted) {
    fuzz::Check(Words(result) == Words(text), "the words changed");
  } else {
    fuzz::Check(result == text, "a text not formatted changed");
  }
  fuzz::CheckHeapReleased();
  fuzz::EndSession();
  return 0;
}
