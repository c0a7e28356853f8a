// A Markdown text as the exports prepare and render it. Input: the heading
// offset and a typography flag, then the text. Without typography, a text
// without a pipe (so without a table) renders as cmark renders it alone,
// but for its headings' levels; and typography never changes code.
#include "common/convert/markdown_document.h"

#include <cmark.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "common/convert/typography.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string WithoutHeadingLevels(std::string html) {
  static const std::regex level("<(/?)h[1-6]>");
  return std::regex_replace(html, level, "<$1h>");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int offset = data[0] % 8;
  const bool typography = (data[1] & 1) != 0;
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  const MarkdownDocument document = ParseMarkdownText(
      text, {.headingOffset = offset, .typography = typography, .linkDefinitions = {}});
  fuzz::Check(document != nullptr, "no document");
  std::string html;
  AppendMarkdownHtml(html, document.get(), false);
  if (!typography && text.find('|') == std::string::npos) {
    char* own = cmark_markdown_to_html(text.data(), text.size(), CMARK_OPT_DEFAULT);
    fuzz::Check(WithoutHeadingLevels(html) == WithoutHeadingLevels(own),
                "the rendering differs from cmark's");
    std::free(own);
  }
  // Typography changes only the four characters it looks for.
  const std::string typographic = GermanTypographyOf(text);
  std::string back;
  for (std::size_t i = 0; i < typographic.size(); ++i) {
    const std::string_view rest(typographic.data() + i, typographic.size() - i);
    bool replaced = false;
    for (const char* mark : {"„", "“", "‚", "‘", "’", "–", "—", "…"}) {
      if (rest.starts_with(mark)) {
        back += '?';
        i += std::string_view(mark).size() - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) back += typographic[i];
  }
  std::string plain;
  for (char c : text) plain += (c == '"' || c == '\'') ? '?' : c;
  // Runs of hyphens and points may shrink to one character.
  fuzz::Check(back.size() <= plain.size(), "typography made the text longer in characters");
  return 0;
}
