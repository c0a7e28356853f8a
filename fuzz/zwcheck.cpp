// A random project as zwcheck meets it. Input: the chunks NAME.TIN,
// NAME.TRE and then the linked texts, which are written under the records'
// file names in file order. The check must leave every file as it was, and
// the text scan must find the same in a text fed whole or in pieces.
#include "tools/zwcheck/zwcheck.h"

#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

bool SameScan(const zwcheck::TextScan& a, const zwcheck::TextScan& b) {
  return a.lines == b.lines && a.longLines == b.longLines && a.firstLongLine == b.firstLongLine &&
         a.firstLongLength == b.firstLongLength && a.badBytes == b.badBytes &&
         a.firstBadByte == b.firstBadByte && a.firstBadLine == b.firstBadLine &&
         a.firstBadColumn == b.firstBadColumn && a.ctrlZ == b.ctrlZ && a.ctrlZLine == b.ctrlZLine &&
         a.hiddenBytes == b.hiddenBytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::StartSession();
  const auto chunks = fuzz::SplitChunks(data, size, 16);
  auto chunk = [&chunks](std::size_t i) { return fuzz::ChunkAt(chunks, i); };
  fuzz::WriteFile("P.TIN", chunk(0));
  fuzz::WriteFile("P.TRE", chunk(1));
  const std::vector<std::string_view> texts(
      chunks.begin() + std::min<std::size_t>(2, chunks.size()), chunks.end());
  const auto written = fuzz::WriteLinkedTexts(chunk(1), texts, {"P.TIN", "P.TRE"});

  const zwcheck::Report report = zwcheck::CheckProject("P");
  bool problemLine = false;
  for (const std::string& line : report.lines)
    problemLine = problemLine || line.starts_with("Problem: ");
  fuzz::Check((report.problems > 0) == problemLine, "problems counted without a line, or not");
  fuzz::CheckTextsUnchanged(written);
  fuzz::Check(fuzz::ReadFile("P.TIN") == chunk(0) && fuzz::ReadFile("P.TRE") == chunk(1),
              "the project files changed");

  for (std::string_view text : texts) {
    zwcheck::TextScan whole, pieces;
    whole.Feed(text);
    whole.Finish();
    // Pieces of 1, 2, 3 ... bytes: every cut falls somewhere else.
    std::size_t at = 0;
    for (std::size_t n = 1; at < text.size(); ++n) {
      pieces.Feed(text.substr(at, n));
      at += std::min(n, text.size() - at);
    }
    pieces.Finish();
    fuzz::Check(SameScan(whole, pieces), "a text scanned in pieces is seen otherwise");
  }
  fuzz::CheckHeapReleased();
  fuzz::EndSession();
  return 0;
}
