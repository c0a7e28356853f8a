// A text of any bytes in the books zwexport writes. Input: a byte of flags
// (bit 0 a Markdown text, bit 1 the format flag of a plain text, bit 2
// typography, bits 3-4 the topic's level less one), then the text's CP437
// lines. Every part of the DOCX, ODT and EPUB read back by libzip is
// well-formed XML, and in the groff input of the PDF no text stands where
// groff would read a request or an escape of its own.
#include <zip.h>

#include <pugixml.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/host/cp437.h"
#include "common/host/file_replace.h"
#include "fuzz/fuzz_support.h"
#include "tools/zwexport/book_groff.h"
#include "tools/zwexport/book_markdown.h"
#include "tools/zwexport/book_text.h"
#include "tools/zwexport/book_writer.h"

namespace {

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

void CheckContainer(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  fuzz::Check(archive != nullptr, "the container does not open");
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  fuzz::Check(count > 0, "an empty container");
  for (zip_int64_t i = 0; i < count; ++i) {
    const std::string name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    const std::string extension = name.substr(name.rfind('.') + 1);
    if (extension != "xml" && extension != "rels" && extension != "xhtml" && extension != "opf" &&
        extension != "ncx") {
      continue;
    }
    zip_stat_t st;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
    std::string bytes(st.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    fuzz::Check(file != nullptr, "a part does not open");
    fuzz::Check(zip_fread(file, bytes.data(), bytes.size()) == static_cast<zip_int64_t>(st.size),
                "a part reads short");
    zip_fclose(file);
    pugi::xml_document doc;
    fuzz::Check(static_cast<bool>(doc.load_buffer(bytes.data(), bytes.size())),
                "a part is no well-formed XML");
  }
  zip_close(archive);
}

// The requests the chapters' groff input may hold (a table's own lines
// apart); every other line is text behind \&, or the rule.
const std::set<std::string> kRequests = {
    ".ZH", ".ZE", ".pdfbookmark", ".pdfhref", ".LP", ".PP", ".nf", ".fi", ".br",
    ".LD", ".DE", ".ft",          ".ps",      ".QS", ".QE", ".RS", ".RE", ".IP",
    ".sp", ".ce", ".TS",          ".TE",      ".ad", ".nh", ".hy"};

// The letter with its accent that stands for a glyph the fonts lack.
constexpr std::string_view kComposedGlyph = "o'y\\[ad]'";

void CheckEscapes(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') continue;
    const std::string_view rest = text.substr(i + 1);
    // \c joins a line to a link's request.
    if (rest == "c") return;
    if (rest.starts_with(kComposedGlyph)) {
      i += kComposedGlyph.size();
      continue;
    }
    fuzz::Check(rest.starts_with("[") || rest.starts_with("f[") || rest.starts_with("&") ||
                    rest.starts_with("~") || rest.starts_with("%") || rest.starts_with(" "),
                "a backslash of the text reaches groff");
    if (rest.starts_with("[") || rest.starts_with("f[")) {
      const std::size_t close = rest.find(']');
      fuzz::Check(close != std::string_view::npos, "an open glyph name");
      i += close + 1;
    } else {
      ++i;
    }
  }
}

void CheckGroff(const std::string& groff) {
  bool inTable = false;
  for (const std::string& line : Lines(groff)) {
    if (line.empty()) continue;
    if (line == ".TS") inTable = true;
    if (line == ".TE") inTable = false;
    if (line.starts_with("\\&")) {
      CheckEscapes(line);
    } else if (line[0] == '.') {
      fuzz::Check(kRequests.count(line.substr(0, line.find(' '))) == 1, "a request of the text");
      if (line.starts_with(".pdfhref")) CheckEscapes(line.substr(line.find(" -- ") + 4));
    } else if (line != "\\l'4c'") {
      fuzz::Check(inTable, "a line that is neither text nor a request");
      fuzz::Check(line[0] != '\'', "a control line of the text");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1 || size > 64 * 1024) return 0;
  fuzz::ScratchFolder();
  fuzz::ClearScratchFolder();
  const uint8_t flags = data[0];
  const bool markdown = (flags & 1) != 0, joined = (flags & 2) != 0, typography = (flags & 4) != 0;
  const int level = 1 + ((flags >> 3) & 3);
  const std::vector<std::string> lines =
      Lines(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

  book::Chapter chapter;
  chapter.level = level;
  chapter.number = "1.2";
  chapter.heading = book::Glyphs(lines.front().substr(0, 160));
  if (markdown) {
    std::string text;
    for (const std::string& line : lines) text += book::Glyphs(line) + "\n";
    chapter.blocks = book::MarkdownBlocks(text, level, typography);
  } else {
    book::PlainTextBlocks builder(joined);
    for (const std::string& line : lines) builder.Line(line);
    chapter.blocks = builder.Finish();
    if (typography) book::ApplyTypography(chapter.blocks);
  }
  CheckGroff(book::GroffChapter(chapter));

  book::BookInfo info;
  info.title = chapter.heading;
  info.author = chapter.heading;
  info.identifier = "urn:uuid:0";
  info.lines = {{1, "1", "Eins"}, {level, chapter.number, chapter.heading}};
  const std::string folder = fuzz::ScratchFolder().string();
  for (const char* extension : {"docx", "odt", "epub"}) {
    std::unique_ptr<book::BookWriter> writer = extension[0] == 'd'   ? book::MakeDocxWriter()
                                               : extension[0] == 'o' ? book::MakeOdtWriter()
                                                                     : book::MakeEpubWriter();
    const std::string path = folder + "/buch." + extension;
    FileReplacement out;
    fuzz::Check(out.Begin(path), "no replacement");
    book::Chapter first;
    first.heading = "Eins";
    first.number = "1";
    fuzz::Check(!writer->Begin(info, folder), "Begin failed");
    fuzz::Check(!writer->AddChapter(first), "a chapter failed");
    chapter.index = 1;
    chapter.newPage = true;
    fuzz::Check(!writer->AddChapter(chapter), "a chapter failed");
    fuzz::Check(!writer->Finish(out), "Finish failed");
    fuzz::Check(out.Commit(), "no commit");
    CheckContainer(path);
  }
  return 0;
}
