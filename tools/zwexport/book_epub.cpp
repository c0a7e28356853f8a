// EPUB 3 (.epub): a title page, the navigation document (also shown as
// the contents page), an NCX for older readers, and the chapters in XHTML
// files, a new file at every chapter that starts a new page (and, so that
// no reader chokes on one huge file, at the next chapter once a file has
// grown large). The files go to a scratch file as they are made; the
// package is made at the end, the mimetype stored first.
#include <algorithm>
#include <cctype>
#include <ctime>
#include <string>
#include <vector>

#include "common/host/anonymous_file.h"
#include "common/host/file_replace.h"
#include "tools/zwexport/book_writer.h"
#include "tools/zwexport/xml_part.h"
#include "tools/zwexport/zip_package.h"

namespace book {

namespace {

// Serves as page title and heading of the navigation document and as the label of its own
// landmark, so the three always agree.
constexpr char kContentsTitle[] = "Inhaltsverzeichnis";
constexpr char kXhtml[] = "http://www.w3.org/1999/xhtml";
constexpr char kOps[] = "http://www.idpf.org/2007/ops";
// A file past this size ends at the next chapter.
constexpr std::uint64_t kLargeFile = 256 * 1024;

// The class names here (tief, wortlaut, titelseite, titel, autor) are the ones the writer below
// sets on its elements; rename them in both places.
constexpr char kStyleSheet[] =
    R"(body { font-family: Georgia, "Times New Roman", serif; line-height: 1.45;
       margin: 0 5%; text-align: justify; -epub-hyphens: auto; hyphens: auto; }
h1, h2, h3, h4, h5, h6 { text-align: left; line-height: 1.25; -epub-hyphens: none;
       hyphens: none; page-break-after: avoid; break-after: avoid; }
h1 { font-size: 1.6em; margin: 1.2em 0 .8em; }
h2 { font-size: 1.35em; margin: 1.1em 0 .6em; }
h3 { font-size: 1.2em; margin: 1em 0 .5em; }
h4, h5, h6 { font-size: 1.05em; margin: 1em 0 .4em; }
h6.tief { font-style: italic; }
p { margin: 0 0 .6em; }
p.wortlaut { text-align: left; white-space: pre-wrap; }
pre { font-family: "Courier New", monospace; font-size: .85em; white-space: pre-wrap;
       text-align: left; margin: 0 0 .8em; }
code { font-family: "Courier New", monospace; font-size: .9em; }
blockquote { margin: 0 1.5em .8em; font-style: italic; }
ul, ol { margin: 0 0 .8em; padding-left: 1.6em; text-align: left; }
table { border-collapse: collapse; margin: 0 0 .8em; }
th, td { border: 1px solid #888; padding: .2em .5em; text-align: left; vertical-align: top; }
hr { width: 30%; margin: 1.2em auto; border: none; border-top: 1px solid #444; }
.titelseite { text-align: center; margin-top: 30%; }
.titel { font-size: 2em; font-weight: bold; margin-bottom: 1em; text-align: center; }
.autor { font-size: 1.3em; text-align: center; }
nav ol { list-style: none; padding-left: 1.2em; text-align: left; }
nav > ol { padding-left: 0; }
nav a { text-decoration: none; color: inherit; }
)";

// An address with a scheme (https:, mailto: ...): a reader follows only
// those; one relative to the text names nothing inside the book.
bool HasScheme(std::string_view url) {
  // The emptiness test must come before url[0]. The cast is needed because isalpha and isalnum are
  // undefined for negative char values, which bytes of UTF-8 text can be.
  if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (char c : url) {
    if (c == ':') return true;
    // A character no scheme may hold ends the search, so a colon further on does not count:
    // "mailto:x" passes, "a/b:c" stops at the slash.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return false;
}

// Empty text counts as blank too, since nothing is found in it. Only spaces and tabs are looked
// past.
bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

// A contents entry of a chapter without a heading (a topic left unnamed,
// headings without numbers): a reader's list of contents needs a text for
// each, and the mark of a section break says what such a chapter is.
std::string EntryText(const std::string& title) {
  return IsBlank(title) ? std::string("* * *") : title;
}

// Gives the time in UTC, which the literal Z in the caller's format relies on. The result must fit
// in 32 bytes with its terminator, as strftime leaves the buffer undefined otherwise; the format
// used here makes 20 characters.
std::string Stamp(std::time_t now, const char* format) {
  char text[32];
  std::strftime(text, sizeof text, format, std::gmtime(&now));
  return text;
}

// An XHTML page: its head and an empty body.
pugi::xml_node Page(pugi::xml_document& doc, const std::string& language, std::string_view title,
                    bool ops = false) {
  doc.append_child(pugi::node_doctype).set_value("html");
  pugi::xml_node html = Element(doc, "html", {{"xmlns", kXhtml}});
  // Needed on pages that use epub:type, since an undeclared prefix makes the XML malformed for a
  // namespace-aware reader. Chapter pages use none and leave it out.
  if (ops) html.append_attribute("xmlns:epub").set_value(kOps);
  html.append_attribute("xml:lang").set_value(language.c_str());
  html.append_attribute("lang").set_value(language.c_str());
  pugi::xml_node head = Element(html, "head");
  Element(head, "meta", {{"charset", "utf-8"}});
  TextElement(head, "title", title);
  // The address is relative, so it holds only while the pages and style.css lie in the same folder
  // of the package.
  Element(head, "link", {{"rel", "stylesheet"}, {"type", "text/css"}, {"href", "style.css"}});
  return Element(html, "body");
}

// Call Begin first, then AddChapter once per chapter in the order of their indexes, then Finish.
// Chapter text goes straight to parts_, while files_ and places_ remember where it landed; Finish
// builds the contents, links and package lists from them. By then each entry of info_.lines needs
// its chapter, because the links look up places_ by the entry's index.
class EpubWriter : public BookWriter {
 public:
  Failure Begin(const BookInfo& info, const std::string& scratchFolder) override {
    info_ = info;
    if (!parts_.Create(scratchFolder)) return Failure{kWriteFailed};
    return {};
  }

  Failure AddChapter(const Chapter& chapter) override {
    // files_.empty() has to be tested first, as back() needs an element. The size is that of the
    // open file alone: one begun at offset 1000 is full once parts_ reaches 263144 bytes. The
    // check is made only between chapters, so a single long chapter is never split.
    if (files_.empty() || (chapter.newPage && chapter.index > 0) ||
        parts_.Size() - files_.back().offset >= kLargeFile) {
      // A page without a title of its own takes the book's.
      const std::string title = chapter.Title();
      StartFile(IsBlank(title) ? info_.title : title);
    }
    // Recorded after any StartFile, so the count of files is the number, from 1, of the file this
    // chapter goes into.
    places_.push_back(files_.size());
    // Holds loose pieces of the body, without html or body around them; those come from the
    // envelope. Heading and blocks are passed on to parts_ one at a time instead of the whole
    // chapter at its end.
    pugi::xml_document doc;
    const int level = HeadingStyleLevel(chapter.level);
    // XHTML has no heading below h6, so a level 7 chapter becomes an h6 with the class tief, which
    // the style sheet sets in italics.
    const int tag = level > 6 ? 6 : level;
    pugi::xml_node h = Element(doc, Num("h", tag).c_str(), {{"id", Anchor(chapter.index)}});
    if (level > 6) h.append_attribute("class").set_value("tief");
    AddText(h, chapter.Title());
    EmitLeadingChildren(doc, parts_);
    for (const Block& block : chapter.blocks) {
      AddBlock(doc, block);
      EmitLeadingChildren(doc, parts_);
    }
    // Writes are not checked one by one; a failure in any of them is picked up here.
    return parts_.Failed() ? Failure{kWriteFailed} : Failure{};
  }

  Failure Finish(FileReplacement& out) override {
    // The last file is still open and its length still 0; without this its closing tags would be
    // missing and the copy loop would take an empty range.
    EndFile();
    if (!parts_.Flush()) return Failure{kWriteFailed};
    ZipPackage zip;
    // Read once, so that the package and its modification date carry the same time.
    const std::time_t now = std::time(nullptr);
    // The && chain fixes the order of the entries and stops at the first that fails, which also
    // skips the chapter files and the write to out.
    bool ok = zip.Begin(now) && zip.AddStored("mimetype", "application/epub+zip") &&
              zip.AddText("META-INF/container.xml", Container()) &&
              zip.AddText("EPUB/content.opf", PackageDocument(now)) &&
              zip.AddText("EPUB/nav.xhtml", Navigation()) && zip.AddText("EPUB/toc.ncx", Ncx()) &&
              zip.AddText("EPUB/style.css", kStyleSheet) &&
              zip.AddText("EPUB/titel.xhtml", TitlePage());
    for (std::size_t i = 0; ok && i < files_.size(); ++i) {
      ok = zip.AddRange("EPUB/" + FileName(i + 1), parts_, files_[i].offset, files_[i].length);
    }
    ok = ok && zip.Write(out);
    return ok ? Failure{} : Failure{kWriteFailed};
  }

 private:
  // A range of parts_ holding one complete XHTML file. A length of 0 marks the file still being
  // written; a closed one cannot have it, since its head alone takes up bytes.
  struct File {
    std::uint64_t offset = 0, length = 0;
  };

  // Pads to four digits: 7 gives kapitel0007.xhtml, while 12345 keeps its five. Package entries,
  // manifest, reading order and links all take their names from here and so match.
  static std::string FileName(std::size_t n) {
    std::string number = Num(static_cast<long long>(n));
    if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
    return "kapitel" + number + ".xhtml";
  }
  // Counts through the whole book and not per file, so index 0 is k1 and no two chapters share an
  // anchor.
  static std::string Anchor(std::size_t index) {
    return Num("k", static_cast<long long>(index) + 1);
  }
  // The place of chapter index: its file and anchor.
  std::string Target(std::size_t index) const {
    // A chapter with index 4 in the second file gives kapitel0002.xhtml#k5. The index must be
    // below places_.size(), as the access is unchecked.
    return FileName(places_[index]) + "#" + Anchor(index);
  }

  void StartFile(std::string_view title) {
    // Must run before envelope_ is replaced below, because the previous file still needs its own
    // closing part.
    EndFile();
    pugi::xml_document doc;
    Page(doc, info_.language, title);
    envelope_ = EnvelopeAround(doc, doc.child("html").child("body"));
    // The offset is taken before the opening part is written, so the range of the file includes
    // its head.
    files_.push_back(File{parts_.Size(), 0});
    parts_.Write(envelope_.open);
  }
  void EndFile() {
    // Does nothing before the first file or when the last one is already closed, so both StartFile
    // and Finish can call it without asking.
    if (files_.empty() || files_.back().length != 0) return;
    parts_.Write(envelope_.close);
    files_.back().length = parts_.Size() - files_.back().offset;
  }

  // Wraps each span from the outside in: link, strong, em, code, with the text in the innermost. A
  // span both strong and code becomes code within strong. Each span starts again from parent, so
  // neighbours with the same marks get elements of their own.
  void Inlines(pugi::xml_node parent, const book::Spans& spans) {
    for (const Span& span : spans) {
      if (span.kind == Span::Kind::LineBreak) {
        Element(parent, "br");
        continue;
      }
      pugi::xml_node at = parent;
      // A link without a scheme loses only its target; the text is still written.
      if (!span.link.empty() && HasScheme(span.link)) at = Element(at, "a", {{"href", span.link}});
      if ((span.marks & kStrong) != 0) at = Element(at, "strong");
      if ((span.marks & kEmphasis) != 0) at = Element(at, "em");
      if ((span.marks & kCode) != 0) at = Element(at, "code");
      AddText(at, span.text);
    }
  }

  void AddBlocks(pugi::xml_node parent, const Blocks& blocks) {
    for (const Block& block : blocks) AddBlock(parent, block);
  }

  // Appends one block to parent. Quotes and list items hold blocks themselves and come back here
  // through AddBlocks, to any depth.
  void AddBlock(pugi::xml_node parent, const Block& block) {
    switch (block.kind) {
      case Block::Kind::Paragraph:
        Inlines(Element(parent, "p"), block.spans);
        break;
      case Block::Kind::Verbatim:
        Inlines(Element(parent, "p", {{"class", "wortlaut"}}), block.spans);
        break;
      case Block::Kind::Code: {
        std::string_view text = block.text;
        // Drops just one final newline, which would show as an empty line in a pre; further ones
        // are kept as part of the code.
        if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
        TextElement(Element(parent, "pre"), "code", text);
        break;
      }
      case Block::Kind::Quote:
        AddBlocks(Element(parent, "blockquote"), block.children);
        break;
      case Block::Kind::List: {
        pugi::xml_node list = Element(parent, block.ordered ? "ol" : "ul");
        // 1 is what HTML assumes, so the attribute is written only for lists that begin elsewhere.
        if (block.ordered && block.start != 1) {
          list.append_attribute("start").set_value(Num(block.start).c_str());
        }
        for (const Blocks& item : block.items) AddBlocks(Element(list, "li"), item);
        break;
      }
      case Block::Kind::Table: {
        pugi::xml_node table = Element(parent, "table");
        for (std::size_t r = 0; r < block.rows.size(); ++r) {
          const bool head = block.header && r == 0;
          pugi::xml_node row = Element(table, "tr");
          for (std::size_t c = 0; c < block.rows[r].size(); ++c) {
            pugi::xml_node cell = Element(row, head ? "th" : "td");
            // block.align may be shorter than the row; columns beyond it get 0 and, like any value
            // but c and r, keep the left alignment of the style sheet.
            const char align = c < block.align.size() ? block.align[c] : 0;
            if (align == 'c' || align == 'r') {
              cell.append_attribute("style").set_value(align == 'c' ? "text-align: center"
                                                                    : "text-align: right");
            }
            Inlines(cell, block.rows[r][c]);
          }
        }
        break;
      }
      case Block::Kind::Rule:
        Element(parent, "hr");
        break;
      case Block::Kind::Heading: {
        // A heading inside the text gets no anchor and no entry in the contents; levels past 6
        // simply become h6.
        const int level = std::min(HeadingStyleLevel(block.level), 6);
        Inlines(Element(parent, Num("h", level).c_str()), block.spans);
        break;
      }
    }
  }

  std::string TitlePage() const {
    pugi::xml_document doc;
    pugi::xml_node body = Page(doc, info_.language, info_.title, true);
    pugi::xml_node section =
        Element(body, "section", {{"epub:type", "titlepage"}, {"class", "titelseite"}});
    TextElement(section, "h1", info_.title, {{"class", "titel"}});
    if (!info_.author.empty()) TextElement(section, "p", info_.author, {{"class", "autor"}});
    return PartText(doc);
  }

  // Nested lists of the chapters as their levels give them: an entry one
  // level deeper than the one before goes into a list inside it (made by
  // subList from that entry), and one deeper still is taken as one deeper.
  template <typename AddEntry, typename SubList>
  void Outline(pugi::xml_node top, AddEntry addEntry, SubList subList) const {
    std::vector<pugi::xml_node> lists{top};  // the list of each level
    std::vector<pugi::xml_node> entries;     // the last entry of each level
    for (std::size_t i = 0; i < info_.lines.size(); ++i) {
      // Levels below 1 count as 1. The cap makes the first entry land on level 1 whatever its own
      // level, and guarantees that a deeper entry has a parent.
      const std::size_t level =
          std::min(static_cast<std::size_t>(std::max(info_.lines[i].level, 1)), entries.size() + 1);
      // Going back up forgets the deeper lists, so the next deeper entry opens a fresh one under
      // its own parent. With levels 1, 2, 1, 2 the fourth entry goes into a new list inside the
      // third.
      lists.resize(std::min(lists.size(), level));
      // lists always keeps at least top, so this happens only from level 2 on and level - 2 cannot
      // wrap around.
      if (lists.size() < level) lists.push_back(subList(entries[level - 2]));
      // Either drops the entries below this level or adds one empty slot, which the next line
      // fills. Afterwards lists and entries are equally long.
      entries.resize(level);
      entries[level - 1] = addEntry(lists.back(), i);
    }
  }

  std::string Navigation() const {
    pugi::xml_document doc;
    pugi::xml_node body = Page(doc, info_.language, kContentsTitle, true);
    pugi::xml_node nav = Element(body, "nav", {{"epub:type", "toc"}, {"id", "toc"}});
    TextElement(nav, "h1", kContentsTitle);
    pugi::xml_node list = Element(nav, "ol");
    Outline(
        list,
        [this](pugi::xml_node parent, std::size_t i) {
          pugi::xml_node li = Element(parent, "li");
          TextElement(li, "a", EntryText(info_.lines[i].Title()), {{"href", Target(i)}});
          // The item is returned, not its link, so that a nested list follows the link inside the
          // same item, as the navigation document requires.
          return li;
        },
        [](pugi::xml_node li) { return Element(li, "ol"); });
    if (info_.lines.empty()) {
      // A list needs an entry: the title page.
      TextElement(Element(list, "li"), "a", info_.title, {{"href", "titel.xhtml"}});
    }
    // The page can be part of the reading order, so hidden keeps this list for reading systems off
    // the visible page.
    pugi::xml_node landmarks =
        Element(body, "nav", {{"epub:type", "landmarks"}, {"hidden", "hidden"}});
    pugi::xml_node marks = Element(landmarks, "ol");
    TextElement(Element(marks, "li"), "a", info_.title,
                {{"epub:type", "titlepage"}, {"href", "titel.xhtml"}});
    // The contents page, where it is one of the reading order.
    if (info_.contents) {
      TextElement(Element(marks, "li"), "a", kContentsTitle,
                  {{"epub:type", "toc"}, {"href", "nav.xhtml#toc"}});
    }
    // Without chapters there is no first file for the link to name.
    if (!files_.empty()) {
      TextElement(Element(marks, "li"), "a", "Text",
                  {{"epub:type", "bodymatter"}, {"href", FileName(1)}});
    }
    return PartText(doc);
  }

  std::string Ncx() const {
    pugi::xml_document doc;
    pugi::xml_node ncx = Element(doc, "ncx",
                                 {{"xmlns", "http://www.daisy.org/z3986/2005/ncx/"},
                                  {"version", "2005-1"},
                                  {"xml:lang", info_.language}});
    pugi::xml_node head = Element(ncx, "head");
    int depth = 1;
    for (const ContentsLine& line : info_.lines) depth = std::max(depth, line.level);
    // Has to equal the dc:identifier of the package document; both are taken from
    // info_.identifier.
    Element(head, "meta", {{"name", "dtb:uid"}, {"content", info_.identifier}});
    Element(head, "meta", {{"name", "dtb:depth"}, {"content", Num(depth)}});
    Element(head, "meta", {{"name", "dtb:totalPageCount"}, {"content", "0"}});
    Element(head, "meta", {{"name", "dtb:maxPageNumber"}, {"content", "0"}});
    TextElement(Element(ncx, "docTitle"), "text", info_.title);
    pugi::xml_node map = Element(ncx, "navMap");
    // The title page takes place 1 in the play order, ahead of all chapters.
    pugi::xml_node titlePoint = Element(map, "navPoint", {{"id", "titel"}, {"playOrder", "1"}});
    TextElement(Element(titlePoint, "navLabel"), "text", info_.title);
    Element(titlePoint, "content", {{"src", "titel.xhtml"}});
    Outline(
        map,
        [this](pugi::xml_node parent, std::size_t i) {
          // Starts at 2, after the title page: chapter index 0 gets order 2 and the id n2. The
          // letter is needed because an XML id may not begin with a digit.
          const std::string order = Num(static_cast<long long>(i) + 2);
          pugi::xml_node point =
              Element(parent, "navPoint", {{"id", "n" + order}, {"playOrder", order}});
          TextElement(Element(point, "navLabel"), "text", EntryText(info_.lines[i].Title()));
          Element(point, "content", {{"src", Target(i)}});
          return point;
        },
        [](pugi::xml_node point) { return point; });
    return PartText(doc);
  }

  std::string PackageDocument(std::time_t now) const {
    pugi::xml_document doc;
    // unique-identifier names the id given to dc:identifier below; change the two together.
    pugi::xml_node package = Element(doc, "package",
                                     {{"xmlns", "http://www.idpf.org/2007/opf"},
                                      {"version", "3.0"},
                                      {"unique-identifier", "pub-id"},
                                      {"xml:lang", info_.language}});
    pugi::xml_node metadata =
        Element(package, "metadata", {{"xmlns:dc", "http://purl.org/dc/elements/1.1/"}});
    TextElement(metadata, "dc:identifier", info_.identifier, {{"id", "pub-id"}});
    TextElement(metadata, "dc:title", info_.title);
    if (!info_.author.empty()) TextElement(metadata, "dc:creator", info_.author);
    TextElement(metadata, "dc:language", info_.language);
    if (!info_.date.empty()) TextElement(metadata, "dc:date", info_.date);
    TextElement(metadata, "meta", Stamp(now, "%Y-%m-%dT%H:%M:%SZ"),
                {{"property", "dcterms:modified"}});
    // Lists the files under EPUB/ other than this document itself. A file added to the package in
    // Finish needs an item here as well.
    pugi::xml_node manifest = Element(package, "manifest");
    Element(manifest, "item",
            {{"id", "nav"},
             {"href", "nav.xhtml"},
             {"media-type", "application/xhtml+xml"},
             {"properties", "nav"}});
    Element(manifest, "item",
            {{"id", "ncx"}, {"href", "toc.ncx"}, {"media-type", "application/x-dtbncx+xml"}});
    Element(manifest, "item", {{"id", "css"}, {"href", "style.css"}, {"media-type", "text/css"}});
    Element(manifest, "item",
            {{"id", "titel"}, {"href", "titel.xhtml"}, {"media-type", "application/xhtml+xml"}});
    // The id is the file name without the six characters of ".xhtml", such as kapitel0001. The
    // spine below derives its idref the same way and must stay in step.
    for (std::size_t i = 1; i <= files_.size(); ++i) {
      const std::string name = FileName(i);
      Element(manifest, "item",
              {{"id", name.substr(0, name.size() - 6)},
               {"href", name},
               {"media-type", "application/xhtml+xml"}});
    }
    // The toc attribute refers to the manifest id of the NCX, which is how older readers find it.
    pugi::xml_node spine = Element(package, "spine", {{"toc", "ncx"}});
    Element(spine, "itemref", {{"idref", "titel"}});
    // Leaving it out here only takes the contents page out of the reading order; the manifest
    // still declares it as the navigation document.
    if (info_.contents) Element(spine, "itemref", {{"idref", "nav"}});
    for (std::size_t i = 1; i <= files_.size(); ++i) {
      const std::string name = FileName(i);
      Element(spine, "itemref", {{"idref", name.substr(0, name.size() - 6)}});
    }
    return PartText(doc);
  }

  // A reader opens this first to find the package document. The path counts from the root of the
  // package and must match the name used in Finish.
  static std::string Container() {
    pugi::xml_document doc;
    pugi::xml_node container =
        Element(doc, "container",
                {{"version", "1.0"}, {"xmlns", "urn:oasis:names:tc:opendocument:xmlns:container"}});
    Element(Element(container, "rootfiles"), "rootfile",
            {{"full-path", "EPUB/content.opf"}, {"media-type", "application/oebps-package+xml"}});
    return PartText(doc);
  }

  BookInfo info_;
  // Holds the chapter files end to end, in the order they were made, until Finish copies each
  // range into the package.
  AnonymousFile parts_;
  // The markup around the body of the file now open; its close part is still needed when that file
  // ends.
  Envelope envelope_;
  std::vector<File> files_;
  std::vector<std::size_t> places_;  // the file (from 1) of each chapter
};

}  // namespace

// The caller owns the writer, which is not ready for chapters until Begin has succeeded.
std::unique_ptr<BookWriter> MakeEpubWriter() {
  return std::make_unique<EpubWriter>();
}

}  // namespace book
