// PDF, set by groff (-Tpdf with the ms macros, German hyphenation patterns,
// tbl for tables) run as a program. The chapters are written as groff
// input into a scratch file. A first run (without output) tells on which
// page each chapter begins; the second sets the book with those pages in
// the contents and the page headers, and its PDF goes straight into the
// output. The title page and the contents come first without header and
// footer; the chapters' pages are numbered from 1, with the chapter on top
// and the page number below. The outline (bookmarks) follows the headings.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/host/anonymous_file.h"
#include "common/host/cp437.h"
#include "common/host/file_replace.h"
#include "common/host/process.h"
#include "tools/zwexport/book_groff.h"
#include "tools/zwexport/book_writer.h"

namespace book {

namespace {

constexpr char kContentsTitle[] = "Inhaltsverzeichnis";
constexpr char kPageMark[] = "zw-seite ";
constexpr char kMissingGlyph[] = "can't find special character 'u";
// Input lines are broken at a blank past this length.
constexpr std::size_t kLineLength = 78;

// The macros of the book, after ms: the page header and footer, headings,
// the contents' entries.
constexpr char kPrelude[] = R"(.\" Set by zwexport (ZWEIGWERK).
.nr PO 2.5c
.nr LL 16c
.nr LT 16c
.nr HM 2.5c
.nr FM 2.5c
.nr PS 11
.nr VS 14
.nr PI 1.5m
.nr PD 0
.nr DD .5v
.nr QI 2m
.ds FAM P
.fam P
.ll 16c
.lt 16c
.po 2.5c
.nr zw-body 0
.nr zw-page-body 0
.ds zw-head
.\" No character of a title line stands for the page number (a chapter's
.\" "100 %" in the header); the footer takes the number register.
.pc
.\" Page header: the chapter that begins on the page, else the one before.
.de PT
.nr zw-page-body \\n[zw-body]
.if \\n[zw-body] \{\
.  if d zw-seite!\\n% .ds zw-head "\\*[zw-seite!\\n%]
.  ps -1
.  tl ''\\f[I]\\*[zw-head]\\f[R]''
.  ps
.  sp -.4v
.  tl '\\l|\\n[.lt]u|'''
.\}
..
.de BT
.if \\n[zw-page-body] .tl ''\\n%''
..
.\" Heading: .ZH level new-page [index], the heading's lines, .ZE; the
.\" index of a chapter's heading makes the first run tell its page.
.nr zw-h1 18
.nr zw-h2 15
.nr zw-h3 13
.nr zw-h4 12
.nr zw-h5 11
.de ZH
.br
.if \\$2 .bp
.sp \\n[PS]p
.ne 7v
.if \\n(.$>2 .tm zw-seite \\$3 \\n%
.nr zw-size \\n[PS]
.if r zw-h\\$1 .nr zw-size \\n[zw-h\\$1]
.ps \\n[zw-size]
.vs \\n[zw-size]+3p
.ie \\$1>5 .ft BI
.el .ft B
.ad l
.hy 0
.in 0
..
.de ZE
.br
.ft R
.ps \\n[PS]
.vs \\n[VS]p
.sp .4v
.ad b
.hy \\n[HY]
..
.\" Contents entry: .ZT indent page "title"
.tc .
.de ZT
.ne 3v
.in \\$1
.ll \\n[LL]u-2.5c
\&\\$3
.br
.ll \\n[LL]u
.sp -1
.ta (\\n[LL]u-\\n[.i]u)R
\&\\h'\\n[.n]u'	\\$2
.br
.in 0
..
.pdfview /PageMode /UseOutlines
)";

// Where text given to groff ends up: set on the page, or in a PDF string
// (an outline entry, the information, a link's address), which takes its
// characters as they are.
enum class GlyphUse { Page, PdfString };

// Text as groff reads it: every character that is not plain ASCII as a
// named glyph (so the input never depends on groff's reading of UTF-8),
// the characters groff would take for its own as glyphs too. On the page
// ^ ~ and ` are the ASCII glyphs (groff sets them as accents and a
// quote), and y with diaeresis, which the PDF fonts draw as nothing, is
// put together from its letter and accent. A PDF string keeps the
// apostrophe as it is (it would lose the glyph).
void AppendGlyphs(std::string& out, std::string_view utf8, GlyphUse use = GlyphUse::Page) {
  while (!utf8.empty()) {
    const Utf8Step step = DecodeUtf8(utf8);
    if (step.status != Utf8Step::Ok) {
      out += '?';
      utf8.remove_prefix(1);
      continue;
    }
    utf8.remove_prefix(step.length);
    const char32_t c = step.ch;
    switch (c) {
      case '\\':
        out += "\\[rs]";
        continue;
      case '"':
        out += "\\[dq]";
        continue;
      case '\'':
        out += use == GlyphUse::Page ? "\\[aq]" : "'";
        continue;
      case '\t':
        out += ' ';
        continue;
      case 0xA0:
        out += "\\~";
        continue;
      case 0xAD:
        out += "\\%";
        continue;
      default:
        break;
    }
    if (use == GlyphUse::Page) {
      const char* glyph = c == '^'    ? "\\[ha]"
                          : c == '~'  ? "\\[ti]"
                          : c == '`'  ? "\\[ga]"
                          : c == 0xFF ? "\\o'y\\[ad]'"
                                      : nullptr;
      if (glyph != nullptr) {
        out += glyph;
        continue;
      }
    }
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
      out += ' ';
    } else {
      char code[16];
      std::snprintf(code, sizeof code, "\\[u%04X]", static_cast<unsigned>(c));
      out += code;
    }
  }
}

// Where a PDF string goes: groff escapes the parentheses of an outline
// entry itself, not those of the document's information.
enum class PdfString { Outline, Information };

// Text of an outline entry or the document's information, given to groff
// as a quoted argument that ends up in a PDF string: the characters up to
// U+00FF as glyphs, the others by their plain stand-ins; a double quote
// doubled, parentheses escaped for the PDF string where groff does not, a
// backslash (which no layer would pass on as itself) as "/".
std::string PlainGlyphs(std::string_view utf8, PdfString target) {
  std::string out;
  while (!utf8.empty()) {
    const Utf8Step step = DecodeUtf8(utf8);
    const std::size_t length = step.status == Utf8Step::Ok ? step.length : 1;
    std::string_view piece = utf8.substr(0, length);
    if (step.status == Utf8Step::Ok && step.ch > 0xFF) {
      // A dash is one "-" here: the text's "--" would only be read back
      // as the dash where a typesetter does that.
      piece =
          step.ch == 0x2013 || step.ch == 0x2014 ? std::string_view("-") : Cp437StandIn(step.ch);
      if (piece.empty()) piece = "?";
    }
    for (std::size_t i = 0; i < piece.size();) {
      const char c = piece[i];
      if (c == '(' || c == ')') {
        if (target == PdfString::Information) out += "\\\\";
        out += c;
      } else if (c == '\\') {
        out += '/';
      } else if (c == '"') {
        out += "\"\"";
      } else {
        const std::size_t n = (static_cast<unsigned char>(c) & 0x80) != 0 ? piece.size() - i : 1;
        AppendGlyphs(out, piece.substr(i, n), GlyphUse::PdfString);
        i += n;
        continue;
      }
      ++i;
    }
    utf8.remove_prefix(length);
  }
  return out;
}

// A link's address as groff passes it into the PDF: printable ASCII as it
// is; every other byte, and the parentheses (which, unbalanced, end the
// PDF string), quotes and backslashes percent-encoded, as a URI may be
// written.
std::string Address(std::string_view url) {
  std::string out;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F && c != '(' && c != ')' && c != '"' && c != '\\') {
      out += c;
      continue;
    }
    char code[4];
    std::snprintf(code, sizeof code, "%%%02X", byte);
    out += code;
  }
  return out;
}

// Tabs in lines that keep their layout: blanks to the next multiple of 8.
std::string ExpandTabs(std::string_view text) {
  std::string out;
  std::size_t column = 0;
  for (char c : text) {
    if (c == '\t') {
      const std::size_t to = (column / 8 + 1) * 8;
      out.append(to - column, ' ');
      column = to;
      continue;
    }
    out += c;
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
  }
  return out;
}

const char* FontOf(uint8_t marks) {
  const bool code = (marks & kCode) != 0;
  const bool strong = (marks & kStrong) != 0;
  const bool emphasis = (marks & kEmphasis) != 0;
  if (code) return strong ? (emphasis ? "CBI" : "CB") : (emphasis ? "CI" : "CR");
  return strong ? (emphasis ? "BI" : "B") : (emphasis ? "I" : "R");
}

// Filled text: words go onto input lines of a sensible length, each line
// starting with \& so that no text is read as a request. Text that keeps
// its lines (keepBlanks) keeps the blanks they start with too.
class FilledText {
 public:
  explicit FilledText(std::string& out, bool keepBlanks = false)
      : out_(out), keepBlanks_(keepBlanks) {}

  void Words(std::string_view escaped) {
    std::size_t at = 0;
    while (keepBlanks_ && lineStart_ && at < escaped.size() && escaped[at] == ' ') {
      Piece("\\ ");
      ++at;
    }
    while (at < escaped.size()) {
      const std::size_t blank = escaped.find(' ', at);
      const std::size_t end = blank == std::string_view::npos ? escaped.size() : blank;
      Piece(escaped.substr(at, end - at));
      if (blank == std::string_view::npos) break;
      space_ = true;
      at = blank + 1;
      // Blanks after the first are blanks of the text.
      while (at < escaped.size() && escaped[at] == ' ') {
        Piece("\\ ");
        space_ = false;
        ++at;
      }
    }
  }
  // Something that sticks to the word before it (a font change).
  // The blanks a line starts with may still follow it.
  void Glue(std::string_view raw) {
    if (space_) Break();
    Start();
    out_ += raw;
  }
  void Request(std::string_view request) {
    End();
    out_ += request;
    out_ += '\n';
    space_ = false;
  }
  // A link: a request line of its own, whose line ends groff would take
  // for blanks. A word right before it (no blank between) is held to it
  // by \c; the request itself ends in \c where a word follows right after
  // it (its -A option).
  void Link(std::string_view request) {
    if (open_ && !space_) out_ += "\\c";
    Request(request);
    lineStart_ = false;
  }
  // The end of a line of text that keeps its lines; an empty line stays a
  // line.
  void LineBreak() {
    if (lineStart_) Start();
    Request(".br");
    lineStart_ = true;
  }
  void End() {
    if (open_) out_ += '\n';
    open_ = false;
    length_ = 0;
  }

 private:
  void Start() {
    if (!open_) {
      out_ += "\\&";
      open_ = true;
    }
  }
  void Break() {
    if (open_ && length_ >= kLineLength) {
      End();
    } else if (open_) {
      out_ += ' ';
      ++length_;
    }
    space_ = false;
  }
  void Piece(std::string_view piece) {
    if (piece.empty()) return;
    if (space_) Break();
    Start();
    out_ += piece;
    length_ += piece.size();
    lineStart_ = false;
  }

  std::string& out_;
  bool keepBlanks_;
  bool open_ = false;
  bool space_ = false;
  bool lineStart_ = true;  // nothing of the current line is written yet
  std::size_t length_ = 0;
};

std::string Escaped(std::string_view utf8) {
  std::string out;
  AppendGlyphs(out, utf8);
  return out;
}

// The groff input of a chapter's heading and blocks.
class ChapterText {
 public:
  std::string Of(const Chapter& chapter) {
    std::string out;
    out += ".ZH " + std::to_string(HeadingStyleLevel(chapter.level)) + " " +
           (chapter.newPage && chapter.index > 0 ? "1" : "0") + " " +
           std::to_string(chapter.index) + "\n";
    out += ".pdfbookmark " + std::to_string(std::max(chapter.level, 1)) + " \"" +
           PlainGlyphs(chapter.Title(), PdfString::Outline) + "\"\n";
    out += "\\&" + Escaped(chapter.Title()) + "\n.ZE\n";
    first_ = true;
    AddBlocks(out, chapter.blocks, 0);
    return out;
  }

 private:
  // A paragraph (or a cell) of spans: fonts by their marks, links clickable.
  void Inlines(FilledText& text, const Spans& spans) {
    for (std::size_t i = 0; i < spans.size(); ++i) {
      const Span& span = spans[i];
      if (span.kind == Span::Kind::LineBreak) {
        text.LineBreak();
        continue;
      }
      const char* font = FontOf(span.marks);
      const bool plain = std::string_view(font) == "R";
      if (!span.link.empty()) {
        // Blanks at the ends of the link's text part it from its
        // neighbours; the request's argument would drop them.
        std::string_view words = span.text;
        if (!words.empty() && words.front() == ' ') text.Words(" ");
        while (!words.empty() && words.front() == ' ') words.remove_prefix(1);
        const bool blankAfter = !words.empty() && words.back() == ' ';
        while (!words.empty() && words.back() == ' ') words.remove_suffix(1);
        const Span* next = i + 1 < spans.size() ? &spans[i + 1] : nullptr;
        const bool sticks = !blankAfter && next != nullptr && next->kind == Span::Kind::Text &&
                            !next->text.empty() && next->text.front() != ' ';
        std::string request = ".pdfhref W -D \"" + Address(span.link) + "\" ";
        if (sticks) request += "-A \"\\c\" ";
        request += "-- ";
        if (!plain) request += std::string("\\f[") + font + "]";
        request += Escaped(words);
        if (!plain) request += "\\f[R]";
        text.Link(request);
        continue;
      }
      if (!plain) text.Glue(std::string("\\f[") + font + "]");
      text.Words(Escaped(span.text));
      if (!plain) text.Glue("\\f[R]");
    }
    text.End();
  }

  // A paragraph macro: the first after a heading without indent.
  void Paragraph(std::string& out) {
    out += first_ ? ".LP\n" : ".PP\n";
    first_ = false;
  }

  // Code: its lines as written in a fixed-width font, without hyphens;
  // a line longer than the page's is broken at a blank rather than run
  // off the page.
  void CodeBlock(std::string& out, const Block& block) {
    out += ".LD\n.fi\n.ad l\n.nh\n.ft CR\n.ps -1\n";
    FilledText text(out, true);
    bool firstLine = true;
    for (std::string_view line : CodeLines(block)) {
      if (!firstLine) text.LineBreak();
      firstLine = false;
      text.Words(Escaped(ExpandTabs(line)));
    }
    text.LineBreak();
    out += ".ps\n.ft R\n.DE\n.ad b\n.hy \\n[HY]\n";
    first_ = false;
  }

  void AddBlocks(std::string& out, const Blocks& blocks, int listDepth) {
    for (const Block& block : blocks) AddBlock(out, block, listDepth);
  }

  void AddBlock(std::string& out, const Block& block, int listDepth) {
    switch (block.kind) {
      case Block::Kind::Paragraph: {
        if (listDepth == 0) Paragraph(out);
        FilledText text(out);
        Inlines(text, block.spans);
        break;
      }
      case Block::Kind::Verbatim: {
        // Lines kept as written, marks, indents and all, each ended by a
        // break; a line longer than the page's is broken rather than run
        // off it. The empty lines between them (a poem's stanzas, a
        // letter's parts) as a space.
        Spans lines = block.spans;
        for (Span& span : lines) span.text = ExpandTabs(span.text);
        if (listDepth == 0) {
          if (!first_) out += ".sp .5v\n";
          out += ".LP\n.ad l\n";
        }
        FilledText text(out, true);
        Inlines(text, lines);
        if (listDepth == 0) {
          out += ".ad b\n";
          first_ = false;
        }
        break;
      }
      case Block::Kind::Code:
        CodeBlock(out, block);
        break;
      case Block::Kind::Quote:
        out += ".sp .3v\n.QS\n";
        first_ = true;
        AddBlocks(out, block.children, 0);
        out += ".QE\n.sp .3v\n";
        first_ = false;
        break;
      case Block::Kind::List: {
        out += listDepth > 0 ? ".RS\n" : ".sp .3v\n";
        int number = block.start;
        for (const Blocks& item : block.items) {
          const std::string label = block.ordered ? std::to_string(number++) + "." : "\\[bu]";
          out += ".IP \"" + label + "\" " + (block.ordered ? "2.5m" : "1.5m") + "\n";
          bool firstBlock = true;
          for (const Block& part : item) {
            if (!firstBlock && part.kind == Block::Kind::Paragraph) out += ".IP \"\"\n";
            AddBlock(out, part, listDepth + 1);
            firstBlock = false;
          }
        }
        if (listDepth > 0) {
          out += ".RE\n";
        } else {
          out += ".sp .3v\n.LP\n";
          first_ = false;
        }
        break;
      }
      case Block::Kind::Table:
        AddTable(out, block);
        break;
      case Block::Kind::Rule:
        out += ".sp .5v\n.ce\n\\l'4c'\n.sp .5v\n";
        first_ = true;
        break;
      case Block::Kind::Heading: {
        out += ".ZH " + std::to_string(HeadingStyleLevel(block.level)) + " 0\n";
        FilledText text(out);
        Inlines(text, block.spans);
        out += ".ZE\n";
        first_ = true;
        break;
      }
    }
  }

  void AddTable(std::string& out, const Block& block) {
    std::size_t columns = 0;
    for (const auto& row : block.rows) columns = std::max(columns, row.size());
    if (columns == 0) return;
    const double width = 14.0 / static_cast<double>(columns);
    char size[32];
    std::snprintf(size, sizeof size, "w(%.2fc)", width);
    auto format = [&](bool head) {
      std::string line;
      for (std::size_t c = 0; c < columns; ++c) {
        const char align = c < block.align.size() ? block.align[c] : 0;
        line += align == 'c' ? 'c' : align == 'r' ? 'r' : 'l';
        if (head) line += 'b';
        line += size;
        line += c + 1 < columns ? " " : "";
      }
      return line;
    };
    out += ".sp .5v\n.TS\nallbox tab(\t);\n";
    if (block.header) out += format(true) + "\n";
    out += format(false) + ".\n";
    for (const auto& row : block.rows) {
      for (std::size_t c = 0; c < columns; ++c) {
        out += "T{\n";
        if (c < row.size()) {
          FilledText text(out);
          Inlines(text, row[c]);
        }
        out += "T}";
        out += c + 1 < columns ? "\t" : "\n";
      }
    }
    out += ".TE\n.sp .5v\n";
    first_ = true;
  }

  bool first_ = true;  // the next paragraph follows a heading
};

}  // namespace

std::string GroffChapter(const Chapter& chapter) {
  return ChapterText().Of(chapter);
}

namespace {

class PdfWriter : public BookWriter {
 public:
  explicit PdfWriter(std::string typesetter) : typesetter_(std::move(typesetter)) {}

  Failure Begin(const BookInfo& info, const std::string& scratchFolder) override {
    info_ = info;
    scratchFolder_ = scratchFolder;
    if (!body_.Create(scratchFolder)) return Failure{kWriteFailed};
    return {};
  }

  Failure AddChapter(const Chapter& chapter) override {
    levels_.push_back(HeadingStyleLevel(chapter.level));
    titles_.push_back(Escaped(chapter.Title()));
    body_.Write(GroffChapter(chapter));
    return body_.Failed() ? Failure{kWriteFailed} : Failure{};
  }

  Failure Finish(FileReplacement& out) override {
    if (!body_.Flush()) return Failure{kWriteFailed};
    // The first run tells the page each chapter begins on; the second sets
    // the book with them.
    std::map<std::size_t, long> pages;
    Progress(" Satz mit groff: Seiten");
    if (Failure failure = Typeset(false, pages, nullptr)) return failure;
    if (!missing_.empty()) {
      std::string shown;
      std::size_t count = 0;
      for (char32_t c : missing_) {
        if (++count > 12) {
          shown += " ...";
          break;
        }
        shown += ' ';
        // A glyph whose code does a job in a text (a line end, a new
        // page) would do it on the console: it is named by its number.
        const std::string code = Utf8ToCp437(EncodeUtf8(c));
        if (code.size() == 1 && !IsCp437TextControl(static_cast<uint8_t>(code[0]))) {
          shown += code;
        } else {
          char name[16];
          std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
          shown += name;
        }
      }
      Note("Hinweis: Diese Zeichen hat die Schrift des PDF nicht; sie fehlen dort:" + shown);
    }
    Progress(" Satz mit groff: PDF");
    return Typeset(true, pages, &out);
  }

 private:
  // The groff input before the chapters: the macros, the pages of the
  // chapters' headers, the title page and the contents.
  std::string Front(const std::map<std::size_t, long>& pages, bool final) const {
    std::string out = kPrelude;
    out += ".pdfinfo /Title \"" + PlainGlyphs(info_.title, PdfString::Information) + "\"\n";
    if (!info_.author.empty()) {
      out += ".pdfinfo /Author \"" + PlainGlyphs(info_.author, PdfString::Information) + "\"\n";
    }
    if (final) {
      std::map<long, std::string> heads;
      for (const auto& [index, page] : pages) {
        if (index < levels_.size() && levels_[index] == 1) heads.emplace(page, titles_[index]);
      }
      for (const auto& [page, title] : heads) {
        out += ".ds zw-seite!" + std::to_string(page) + " \"" + title + "\n";
      }
    }
    out += ".LP\n.nf\n.sp 8c\n.ce\n.ps 26\n.vs 32\n\\f[B]" + Escaped(info_.title) + "\\f[R]\n";
    if (!info_.author.empty()) {
      out += ".sp 1c\n.ce\n.ps 15\n.vs 19\n\\&" + Escaped(info_.author) + "\n";
    }
    out += ".ps \\n[PS]\n.vs \\n[VS]p\n.fi\n";
    if (info_.contents) {
      out += ".bp\n.LP\n.ps 18\n.vs 22\n\\f[B]" + std::string(kContentsTitle) + "\\f[R]\n";
      out += ".ps \\n[PS]\n.vs \\n[VS]p\n.sp 1v\n.ad l\n.hy 0\n";
      for (std::size_t i = 0; i < info_.lines.size(); ++i) {
        const ContentsLine& line = info_.lines[i];
        const auto page = pages.find(i);
        const std::string number = page == pages.end() ? "0" : std::to_string(page->second);
        const int level = HeadingStyleLevel(line.level);
        if (level == 1) out += ".sp .3v\n";
        std::string title = Escaped(line.Title());
        // The macro's argument: a double quote inside is written twice.
        std::string argument;
        for (char c : title) argument += c == '"' ? std::string("\"\"") : std::string(1, c);
        out += ".ZT " + std::to_string(1.5 * (level - 1)) + "m " + number + " \"" +
               (level == 1 ? "\\f[B]" + argument + "\\f[R]" : argument) + "\"\n";
      }
      out += ".ad b\n.hy \\n[HY]\n";
    }
    // The chapters' pages, numbered from 1 (none for a book without them).
    if (!levels_.empty()) out += ".nr zw-body 1\n.bp 1\n";
    return out;
  }

  // One run of groff over the whole book. final: the PDF goes to out;
  // otherwise nothing is set, and the pages the chapters begin on are
  // taken from what groff tells.
  Failure Typeset(bool final, std::map<std::size_t, long>& pages, FileReplacement* out) {
    AnonymousFile input;
    if (!input.Create(scratchFolder_)) return Failure{kWriteFailed};
    input.Write(Front(pages, final));
    char buffer[64 * 1024];
    for (std::uint64_t at = 0; at < body_.Size();) {
      const long long n = body_.ReadAt(at, buffer, sizeof buffer);
      if (n <= 0) return Failure{kWriteFailed};
      input.Write(std::string_view(buffer, static_cast<std::size_t>(n)));
      at += static_cast<std::uint64_t>(n);
    }
    if (!input.Flush() || !input.Rewind()) return Failure{kWriteFailed};

    std::vector<std::string> args = {"-Tpdf", "-P-pa4", "-dpaper=a4", "-t", "-ms", "-mden"};
    if (!final) args.push_back("-z");
    bool writeFailed = false;
    std::string partial, firstError;
    // The lines of the error output: the pages told, and the first other
    // line for a message.
    auto line = [&](const std::string& text) {
      if (text.rfind(kPageMark, 0) == 0) {
        std::size_t index = 0;
        long page = 0;
        if (!final &&
            std::sscanf(text.c_str() + sizeof kPageMark - 1, "%zu %ld", &index, &page) == 2) {
          pages.emplace(index, page);
        }
      } else if (const std::size_t at = text.find(kMissingGlyph); at != std::string::npos) {
        // A character the fonts lack: groff leaves it out.
        unsigned code = 0;
        if (!final && std::sscanf(text.c_str() + at + sizeof kMissingGlyph - 1, "%x", &code) == 1) {
          missing_.insert(static_cast<char32_t>(code));
        }
      } else if (firstError.empty()) {
        firstError = text;
      }
    };
    const CapturedRun run = RunCapturing(
        typesetter_, args, input.Descriptor(),
        [&](std::string_view bytes) {
          if (out != nullptr && !out->Write(bytes)) writeFailed = true;
          return !writeFailed;
        },
        [&](std::string_view bytes) {
          partial.append(bytes);
          std::size_t start = 0;
          for (std::size_t end; (end = partial.find('\n', start)) != std::string::npos;
               start = end + 1) {
            line(partial.substr(start, end - start));
          }
          partial.erase(0, start);
          // A line without end is not held without bound.
          if (partial.size() > 4096) partial.resize(4096);
          return true;
        });
    if (!partial.empty()) line(partial);
    if (!run.started) {
      return Failure{"Fehler: F\x81r PDF wird der Schriftsetzer groff gebraucht; \"" +
                     Utf8ToCp437(typesetter_) + "\" l\x84\xE1t sich nicht starten"};
    }
    if (writeFailed) return Failure{kWriteFailed};
    if (run.exitCode != 0) {
      if (firstError.size() > 160) firstError.resize(160);
      return Failure{
          "Fehler: groff konnte das PDF nicht setzen (Paket groff mit gropdf "
          "installiert?): " +
          Utf8ToCp437(firstError)};
    }
    return {};
  }

  std::string typesetter_;
  BookInfo info_;
  std::string scratchFolder_;
  AnonymousFile body_;
  std::set<char32_t> missing_;       // characters the fonts have no glyph for
  std::vector<int> levels_;          // the heading style level of each chapter
  std::vector<std::string> titles_;  // each chapter's heading as groff input
};

}  // namespace

std::unique_ptr<BookWriter> MakePdfWriter(const std::string& typesetter) {
  return std::make_unique<PdfWriter>(typesetter);
}

}  // namespace book
