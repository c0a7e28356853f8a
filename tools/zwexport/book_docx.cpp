// Office Open XML (.docx): document.xml written chapter by chapter into a
// scratch file, the other parts made at the end, all packed by libzip.
// Headings carry the built-in heading styles ("heading 1" to "heading 9",
// which a word processor shows in its own language), the texts "Body
// Text"; the contents are a TOC field whose entries are already filled in,
// with PAGEREF fields for their page numbers, so that the word processor
// shows the pages and can update the whole of it.
#include <algorithm>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "common/host/anonymous_file.h"
#include "common/host/file_replace.h"
#include "tools/zwexport/book_writer.h"
#include "tools/zwexport/xml_part.h"
#include "tools/zwexport/zip_package.h"

namespace book {

namespace {

constexpr char kContentsTitle[] = "Inhaltsverzeichnis";

// A4 with margins of 2.5 cm, in twentieths of a point.
constexpr int kPageWidth = 11906, kPageHeight = 16838, kMargin = 1417;
// 11906 - 2 * 1417 = 9072 twentieths of a point: the width between the margins. The contents'
// right tab stop and the table column widths are both worked out from it, so a change of page or
// margin carries through to them.
constexpr int kTextWidth = kPageWidth - 2 * kMargin;

// StylesPart parses this text and appends further styles to its root, so it has to stay
// well-formed XML. The methods below refer to the styles by their w:styleId as plain strings
// ("Wortlaut", "SourceCode", "Tabelleninhalt"); an id renamed here has to be renamed there too.
constexpr char kStyles[] =
    R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman" w:eastAsia="Times New Roman" w:cs="Times New Roman"/><w:sz w:val="24"/><w:szCs w:val="24"/><w:lang w:val="de-DE" w:eastAsia="de-DE" w:bidi="ar-SA"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="276" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>
<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/><w:basedOn w:val="Normal"/><w:next w:val="Author"/><w:qFormat/><w:pPr><w:spacing w:before="4800" w:after="480"/><w:jc w:val="center"/></w:pPr><w:rPr><w:b/><w:sz w:val="56"/><w:szCs w:val="56"/></w:rPr></w:style>
<w:style w:type="paragraph" w:customStyle="1" w:styleId="Author"><w:name w:val="Author"/><w:basedOn w:val="Normal"/><w:qFormat/><w:pPr><w:spacing w:after="240"/><w:jc w:val="center"/></w:pPr><w:rPr><w:sz w:val="32"/><w:szCs w:val="32"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="BodyText"><w:name w:val="Body Text"/><w:basedOn w:val="Normal"/><w:qFormat/><w:pPr><w:spacing w:after="120"/><w:jc w:val="both"/></w:pPr></w:style>
<w:style w:type="paragraph" w:customStyle="1" w:styleId="Wortlaut"><w:name w:val="Wortlaut"/><w:basedOn w:val="BodyText"/><w:qFormat/><w:pPr><w:jc w:val="left"/></w:pPr></w:style>
<w:style w:type="paragraph" w:customStyle="1" w:styleId="SourceCode"><w:name w:val="Source Code"/><w:basedOn w:val="Normal"/><w:pPr><w:spacing w:after="120"/></w:pPr><w:rPr><w:rFonts w:ascii="Courier New" w:hAnsi="Courier New" w:cs="Courier New"/><w:sz w:val="20"/><w:szCs w:val="20"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Quote"><w:name w:val="Quote"/><w:basedOn w:val="BodyText"/><w:qFormat/><w:pPr><w:ind w:left="567" w:right="567"/></w:pPr><w:rPr><w:i/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="ListParagraph"><w:name w:val="List Paragraph"/><w:basedOn w:val="BodyText"/><w:qFormat/><w:pPr><w:spacing w:after="60"/><w:jc w:val="left"/></w:pPr></w:style>
<w:style w:type="paragraph" w:styleId="TOCHeading"><w:name w:val="TOC Heading"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:qFormat/><w:pPr><w:keepNext/><w:spacing w:before="480" w:after="360"/></w:pPr><w:rPr><w:b/><w:sz w:val="36"/><w:szCs w:val="36"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Header"><w:name w:val="header"/><w:basedOn w:val="Normal"/><w:pPr><w:pBdr><w:bottom w:val="single" w:sz="4" w:space="1" w:color="auto"/></w:pBdr><w:jc w:val="center"/></w:pPr><w:rPr><w:i/><w:sz w:val="20"/><w:szCs w:val="20"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Footer"><w:name w:val="footer"/><w:basedOn w:val="Normal"/><w:pPr><w:jc w:val="center"/></w:pPr><w:rPr><w:sz w:val="20"/><w:szCs w:val="20"/></w:rPr></w:style>
<w:style w:type="paragraph" w:customStyle="1" w:styleId="Tabelleninhalt"><w:name w:val="Tabelleninhalt"/><w:basedOn w:val="Normal"/><w:pPr><w:spacing w:before="40" w:after="40"/></w:pPr></w:style>
<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont"><w:name w:val="Default Paragraph Font"/><w:uiPriority w:val="1"/><w:semiHidden/></w:style>
<w:style w:type="character" w:styleId="Hyperlink"><w:name w:val="Hyperlink"/><w:rPr><w:color w:val="1F4E79"/><w:u w:val="single"/></w:rPr></w:style>
<w:style w:type="character" w:customStyle="1" w:styleId="VerbatimChar"><w:name w:val="Verbatim Char"/><w:rPr><w:rFonts w:ascii="Courier New" w:hAnsi="Courier New" w:cs="Courier New"/><w:sz w:val="22"/></w:rPr></w:style>
</w:styles>)";

// Sizes (half points) and space before (twips) of the heading levels.
struct HeadingLook {
  // For example {40, 480, false} is 20 pt type with 24 pt of space above it.
  int size, before;
  bool italic;
};
// Indexed by level - 1. If kDeepestHeadingStyle grows, the levels without a row here would be
// filled with zeros and so get a type size of 0.
constexpr HeadingLook kHeadingLooks[kDeepestHeadingStyle] = {
    {40, 480, false}, {32, 360, false}, {28, 300, false}, {26, 240, false}, {24, 240, false},
    {24, 200, true},  {24, 200, true},  {22, 200, true},  {22, 200, true}};

// The styles part: the fixed styles, then the heading and contents levels.
std::string StylesPart() {
  pugi::xml_document doc;
  // Parsing the fixed styles first lets the loops below append to the same root element.
  doc.load_string(kStyles);
  pugi::xml_node styles = doc.child("w:styles");
  for (int level = 1; level <= kDeepestHeadingStyle; ++level) {
    const HeadingLook& look = kHeadingLooks[level - 1];
    // The children of a style are added in the sequence the format's schema sets: name, basedOn,
    // next, uiPriority, qFormat, then paragraph and run properties. Keep that order when adding
    // one.
    pugi::xml_node style = Element(
        styles, "w:style", {{"w:type", "paragraph"}, {"w:styleId", "Heading" + Num(level)}});
    Element(style, "w:name", {{"w:val", "heading " + Num(level)}});
    Element(style, "w:basedOn", {{"w:val", "Normal"}});
    Element(style, "w:next", {{"w:val", "BodyText"}});
    Element(style, "w:uiPriority", {{"w:val", "9"}});
    Element(style, "w:qFormat");
    pugi::xml_node pPr = Element(style, "w:pPr");
    Element(pPr, "w:keepNext");
    Element(pPr, "w:keepLines");
    Element(pPr, "w:spacing", {{"w:before", Num(look.before)}, {"w:after", "120"}});
    // Outline levels count from 0, so "Heading1" has level 0.
    Element(pPr, "w:outlineLvl", {{"w:val", Num(level - 1)}});
    pugi::xml_node rPr = Element(style, "w:rPr");
    Element(rPr, "w:b");
    Element(rPr, "w:bCs");
    if (look.italic) Element(rPr, "w:i");
    Element(rPr, "w:sz", {{"w:val", Num(look.size)}});
    Element(rPr, "w:szCs", {{"w:val", Num(look.size)}});
  }
  for (int level = 1; level <= kDeepestHeadingStyle; ++level) {
    pugi::xml_node style =
        Element(styles, "w:style", {{"w:type", "paragraph"}, {"w:styleId", "TOC" + Num(level)}});
    Element(style, "w:name", {{"w:val", "toc " + Num(level)}});
    Element(style, "w:basedOn", {{"w:val", "Normal"}});
    Element(style, "w:next", {{"w:val", "Normal"}});
    Element(style, "w:uiPriority", {{"w:val", "39"}});
    pugi::xml_node pPr = Element(style, "w:pPr");
    pugi::xml_node tabs = Element(pPr, "w:tabs");
    // The tab stop lies on the right edge of the text, at 9072, with a dotted leader. The tab that
    // Contents puts between title and page number jumps to it.
    Element(tabs, "w:tab", {{"w:val", "right"}, {"w:leader", "dot"}, {"w:pos", Num(kTextWidth)}});
    Element(pPr, "w:spacing", {{"w:before", level == 1 ? "120" : "0"}, {"w:after", "40"}});
    // Each level goes 280 further in: level 3 starts at 560. The right indent ends wrapped titles
    // 567 before the edge, which leaves the column of the page numbers free.
    Element(pPr, "w:ind", {{"w:left", Num(280 * (level - 1))}, {"w:right", "567"}});
    if (level == 1) Element(Element(style, "w:rPr"), "w:b");
  }
  return PartText(doc);
}

// The numbering of lists: a bullet and a decimal pattern, and one instance
// per list (an ordered list starting at its own number).
struct ListInstance {
  // Chooses the pattern in NumberingPart: decimal numbers when true, bullets when false.
  bool ordered;
  // The level counts from 0 (nesting depth less one); start is the number of the list's first
  // item.
  int level, start;
};

// Writes the two patterns first (id 0 bullets, id 1 decimal) and then the instances, since the
// format wants the abstract definitions ahead of the instances that refer to them. Called from
// Finish, when the lists of the whole book are known.
std::string NumberingPart(const std::vector<ListInstance>& lists) {
  pugi::xml_document doc;
  pugi::xml_node numbering =
      Element(doc, "w:numbering",
              {{"xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"}});
  // The signs are UTF-8 and taken in turn by level % 3, so levels 0, 3 and 6 share the first one.
  static const char* const kBullets[] = {"\xE2\x80\xA2", "\xE2\x97\xA6", "\xE2\x96\xAA"};
  for (int ordered = 0; ordered < 2; ++ordered) {
    pugi::xml_node abstract =
        Element(numbering, "w:abstractNum", {{"w:abstractNumId", Num(ordered)}});
    Element(abstract, "w:multiLevelType", {{"w:val", "multilevel"}});
    // The same limit caps the list depth in AddBlock, so a level that a paragraph refers to is
    // defined here.
    for (int level = 0; level < kDeepestHeadingStyle; ++level) {
      pugi::xml_node lvl = Element(abstract, "w:lvl", {{"w:ilvl", Num(level)}});
      Element(lvl, "w:start", {{"w:val", "1"}});
      Element(lvl, "w:numFmt", {{"w:val", ordered ? "decimal" : "bullet"}});
      // The percent sign with a number stands for the counter of that level, counted from 1: level
      // 2 gets "%3.". An item shows its own number alone, not those of the lists around it.
      Element(lvl, "w:lvlText",
              {{"w:val", ordered ? Num("%", level + 1) + "." : std::string(kBullets[level % 3])}});
      Element(lvl, "w:lvlJc", {{"w:val", "left"}});
      // Level 1 is indented by 1134. TextParagraph indents an item's further paragraphs by the
      // same 567 per depth, so they line up with the first one; change both together.
      Element(Element(lvl, "w:pPr"), "w:ind",
              {{"w:left", Num(567 * (level + 1))}, {"w:hanging", "397"}});
    }
  }
  // The id is the position plus 1, which is the size of the list vector that AddBlock reads just
  // after appending. An id of 0 would mean "no numbering" in the format.
  for (std::size_t i = 0; i < lists.size(); ++i) {
    pugi::xml_node num =
        Element(numbering, "w:num", {{"w:numId", Num(static_cast<long long>(i) + 1)}});
    Element(num, "w:abstractNumId", {{"w:val", lists[i].ordered ? "1" : "0"}});
    // Without the override, lists sharing a pattern would count on from one another: a second
    // ordered list would begin where the first one ended.
    pugi::xml_node override = Element(num, "w:lvlOverride", {{"w:ilvl", Num(lists[i].level)}});
    Element(override, "w:startOverride", {{"w:val", Num(lists[i].start)}});
  }
  return PartText(doc);
}

// A field made of runs: begin, the instruction, separate, the shown result,
// end; or only some of these pieces, for a field spread over paragraphs.
void FieldBegin(pugi::xml_node parent, std::string_view instruction, bool dirty = false) {
  // Leaves the field open after the separator: the caller adds the runs of the shown result and
  // then calls FieldEnd. Other fields may be opened and closed in between, as Contents does. A
  // dirty field is marked as out of date, so that the word processor works out its result again.
  pugi::xml_node begin = Element(Element(parent, "w:r"), "w:fldChar", {{"w:fldCharType", "begin"}});
  if (dirty) begin.append_attribute("w:dirty").set_value("true");
  // The instructions begin and end with a blank, which the attribute keeps.
  TextElement(Element(parent, "w:r"), "w:instrText", instruction, {{"xml:space", "preserve"}});
  Element(Element(parent, "w:r"), "w:fldChar", {{"w:fldCharType", "separate"}});
}
// Closes the innermost open field, so each FieldBegin needs one FieldEnd, in reverse order where
// fields are nested.
void FieldEnd(pugi::xml_node parent) {
  Element(Element(parent, "w:r"), "w:fldChar", {{"w:fldCharType", "end"}});
}

// A header or footer part with one paragraph holding a field.
std::string HeaderFooterPart(const char* root, const char* style, std::string_view instruction,
                             std::string_view shown) {
  // The root is "w:hdr" or "w:ftr"; the text given as shown is the stored result, seen as long as
  // the field has not been worked out.
  pugi::xml_document doc;
  pugi::xml_node part =
      Element(doc, root,
              {{"xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
               {"xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}});
  pugi::xml_node p = Element(part, "w:p");
  Element(Element(p, "w:pPr"), "w:pStyle", {{"w:val", style}});
  FieldBegin(p, instruction);
  TextElement(Element(p, "w:r"), "w:t", shown, {{"xml:space", "preserve"}});
  FieldEnd(p);
  return PartText(doc);
}

// Writes a book as a .docx in one pass: Begin once, AddChapter for the chapters in order, then
// Finish. The text of document.xml goes to a scratch file as it is made, while pending_ holds back
// the end of the latest chapter, because a section's properties belong in its last paragraph.
// Lists, links and section headings are gathered on the way and become parts of their own in
// Finish, when they are complete. Nothing resets them, so an object serves for one book.
class DocxWriter : public BookWriter {
 public:
  Failure Begin(const BookInfo& info, const std::string& scratchFolder) override {
    // Needed beyond this call: Finish takes title, author and language from it for the document
    // properties.
    info_ = info;
    if (!body_.Create(scratchFolder)) return Failure{kWriteFailed};
    pugi::xml_document skeleton;
    pugi::xml_node document = Element(
        skeleton, "w:document",
        {{"xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
         {"xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}});
    pugi::xml_node body = Element(document, "w:body");
    // The empty document is split into the text before and after the body's children. The first
    // half is written now and the second in Finish, so the body never has to be in memory as a
    // whole.
    envelope_ = EnvelopeAround(skeleton, body);
    body_.Write(envelope_.open);

    pugi::xml_document front;
    TitlePage(front);
    if (info_.contents) Contents(front);
    // The front matter is a section of its own, without page headers; the
    // chapters' section numbers its pages from 1.
    PageSetup(Element(Element(Element(front, "w:p"), "w:pPr"), "w:sectPr"));
    // The front section gets no header or footer reference, so its pages show neither a heading
    // nor a page number.
    EmitChildren(front, body_);
    return Done();
  }

  // A chapter on the top level that starts a page starts a section of its
  // own, whose page header names it; the section before ends in the last
  // paragraph of the chapter before, which is held back until then.
  Failure AddChapter(const Chapter& chapter) override {
    // The first top-level chapter opens a section even if it does not start a page. A later one
    // without a new page stays in the section before it, and so does a deeper chapter, even one
    // that starts a page.
    const bool startsSection =
        HeadingStyleLevel(chapter.level) == 1 && (sections_.empty() || chapter.newPage);
    // The order matters: EndSection changes the last paragraph in pending_, so it has to run
    // before that is written, and it numbers the section by sections_.size(), so it has to run
    // before the new heading is added.
    if (startsSection && !sections_.empty()) EndSection(pending_);
    EmitChildren(pending_, body_);
    pending_.reset();
    if (startsSection) sections_.push_back(chapter.Title());

    pugi::xml_node p = Element(pending_, "w:p");
    pugi::xml_node pPr = Element(p, "w:pPr");
    Element(pPr, "w:pStyle", {{"w:val", "Heading" + Num(HeadingStyleLevel(chapter.level))}});
    // A section break already begins a new page, so the page break is added just where no section
    // starts.
    if (chapter.newPage && !startsSection) Element(pPr, "w:pageBreakBefore");
    // Contents builds its link targets from the position in info_.lines, so chapter.index has to
    // be that same position, counted from 0; otherwise entries lead to the wrong chapter.
    const std::string mark = BookmarkName(chapter.index);
    // The start and end marks of a bookmark are paired by this id, which therefore has to differ
    // from chapter to chapter.
    const std::string id = Num(static_cast<long long>(chapter.index) + 1);
    Element(p, "w:bookmarkStart", {{"w:id", id}, {"w:name", mark}});
    Run(p, chapter.Title(), 0);
    Element(p, "w:bookmarkEnd", {{"w:id", id}});
    // Written block by block; the last paragraph waits for the section's end.
    Context context;
    // One context serves all blocks of the chapter, starting outside lists and quotes.
    for (const Block& block : chapter.blocks) {
      AddBlock(pending_, block, context);
      // Writes out what is there except the last child. In a chapter without blocks the heading
      // itself stays in pending_, and a section that ends there is closed in the heading's
      // paragraph.
      EmitLeadingChildren(pending_, body_, 1);
    }
    return Done();
  }

  // The body is completed first: relationships, content types and numbering depend on what the
  // chapters have added to links_, sections_ and lists_.
  Failure Finish(FileReplacement& out) override {
    EmitChildren(pending_, body_);
    pending_.reset();
    pugi::xml_document last;
    // The last section's properties stand directly in the body as its final child, unlike those of
    // earlier sections, which stand in a paragraph. Without chapters sections_.size() is 0 and the
    // page setup alone is written.
    SectionProperties(last, sections_.size());
    EmitChildren(last, body_);
    body_.Write(envelope_.close);
    // The body has to be out of the buffer and its size final before it is added to the package by
    // range.
    if (!body_.Flush()) return Failure{kWriteFailed};

    ZipPackage zip;
    const std::time_t now = std::time(nullptr);
    // The chain stops at the first part that fails. A part added here also needs its content type
    // in ContentTypes, unless the plain XML default is right for it, and a relationship that leads
    // to it.
    bool ok = zip.Begin(now) && zip.AddText("[Content_Types].xml", ContentTypes()) &&
              zip.AddText("_rels/.rels", PackageRelationships()) &&
              zip.AddText("docProps/core.xml", CoreProperties(now)) &&
              zip.AddText("docProps/app.xml", AppProperties()) &&
              zip.AddRange("word/document.xml", body_, 0, body_.Size()) &&
              zip.AddText("word/_rels/document.xml.rels", DocumentRelationships()) &&
              zip.AddText("word/styles.xml", StylesPart()) &&
              zip.AddText("word/settings.xml", SettingsPart()) &&
              zip.AddText("word/numbering.xml", NumberingPart(lists_)) &&
              zip.AddText("word/footer1.xml",
                          HeaderFooterPart("w:ftr", "Footer", " PAGE \\* MERGEFORMAT ", "1"));
    // Each section's header shows the chapter heading of the page (a
    // STYLEREF field) and, where a program does not work that field out,
    // the heading of the chapter that opens the section.
    for (std::size_t i = 0; ok && i < sections_.size(); ++i) {
      // Parts are numbered from 1: sections_[0] becomes header1.xml, which SectionProperties
      // refers to as rIdH1.
      ok = zip.AddText("word/" + HeaderPartName(i + 1),
                       HeaderFooterPart("w:hdr", "Header",
                                        " STYLEREF \"heading 1\" \\* MERGEFORMAT ", sections_[i]));
    }
    // The package goes to the target only when each part was added.
    ok = ok && zip.Write(out);
    return ok ? Failure{} : Failure{kWriteFailed};
  }

 private:
  // Where a paragraph stands: in lists (its item's first paragraph gets the
  // list's number) and quotes.
  struct Context {
    // 1 inside an outermost list; the level written to the file is one less.
    int listDepth = 0;
    int quoteDepth = 0;
    int numId = 0;  // the list item's number still to show; 0 when shown
  };

  // Index 0 gives "_Toc1". Headings, contents links and page references take the name from here,
  // so they agree.
  static std::string BookmarkName(std::size_t index) {
    return "_Toc" + Num(static_cast<long long>(index) + 1);
  }

  // Begin and AddChapter do not check their writes to the scratch file singly; they ask once, at
  // their end, whether it has failed.
  Failure Done() { return body_.Failed() ? Failure{kWriteFailed} : Failure{}; }

  static void PageSetup(pugi::xml_node sectPr, bool numberedFromOne = false) {
    Element(sectPr, "w:pgSz", {{"w:w", Num(kPageWidth)}, {"w:h", Num(kPageHeight)}});
    Element(sectPr, "w:pgMar",
            {{"w:top", Num(kMargin)},
             {"w:right", Num(kMargin)},
             {"w:bottom", Num(kMargin)},
             {"w:left", Num(kMargin)},
             {"w:header", "709"},
             {"w:footer", "709"},
             {"w:gutter", "0"}});
    // Set for the first body section alone; later sections carry no start number and so count on.
    if (numberedFromOne) Element(sectPr, "w:pgNumType", {{"w:start", "1"}});
  }

  // The section counts from 1. Finish, ContentTypes and DocumentRelationships all take the name
  // from here, so that part, type and relationship match.
  static std::string HeaderPartName(std::size_t section) {
    return "header" + Num(static_cast<long long>(section)) + ".xml";
  }

  // The properties of body section n (from 1; 0: the front matter alone,
  // for a book without chapters) as a child of parent.
  static void SectionProperties(pugi::xml_node parent, std::size_t n) {
    pugi::xml_node sectPr = Element(parent, "w:sectPr");
    if (n > 0) {
      // The references have to come before page size and margins in the section properties. Their
      // ids are resolved by DocumentRelationships.
      Element(sectPr, "w:headerReference",
              {{"w:type", "default"}, {"r:id", "rIdH" + Num(static_cast<long long>(n))}});
      Element(sectPr, "w:footerReference", {{"w:type", "default"}, {"r:id", "rIdFooter"}});
    }
    PageSetup(sectPr, n == 1);
  }

  // Ends the current section in the last paragraph of doc.
  void EndSection(pugi::xml_document& doc) {
    // To be called while sections_ still ends with the section being closed.
    pugi::xml_node p = doc.last_child();
    // Section properties can stand only in a paragraph. Where the last child is something else, or
    // there is none, an empty paragraph is added to carry them.
    if (std::string_view(p.name()) != "w:p") p = Element(doc, "w:p");
    pugi::xml_node pPr = p.child("w:pPr");
    // Paragraph properties have to be the first child of a paragraph, hence prepended.
    if (!pPr) pPr = p.prepend_child("w:pPr");
    SectionProperties(pPr, sections_.size());
  }

  void TitlePage(pugi::xml_node parent) {
    // The style's space of 4800 (240 pt) above pushes the title down the page; no empty paragraphs
    // are needed.
    Paragraph(parent, "Title", info_.title);
    if (!info_.author.empty()) Paragraph(parent, "Author", info_.author);
  }

  pugi::xml_node Paragraph(pugi::xml_node parent, const char* style, std::string_view text) {
    pugi::xml_node p = Element(parent, "w:p");
    Element(Element(p, "w:pPr"), "w:pStyle", {{"w:val", style}});
    Run(p, text, 0);
    return p;
  }

  // The contents as Word keeps them: a TOC field inside a contents block,
  // its result the entries linked to the headings' bookmarks.
  void Contents(pugi::xml_node parent) {
    // The gallery name below lets the word processor treat the block as a table of contents rather
    // than as plain text with a field in it.
    pugi::xml_node sdt = Element(parent, "w:sdt");
    pugi::xml_node part = Element(Element(sdt, "w:sdtPr"), "w:docPartObj");
    Element(part, "w:docPartGallery", {{"w:val", "Table of Contents"}});
    Element(part, "w:docPartUnique");
    pugi::xml_node content = Element(sdt, "w:sdtContent");
    pugi::xml_node title = Element(content, "w:p");
    pugi::xml_node pPr = Element(title, "w:pPr");
    Element(pPr, "w:pStyle", {{"w:val", "TOCHeading"}});
    Element(pPr, "w:pageBreakBefore");
    Run(title, kContentsTitle, 0);
    // Takes in headings 1 to 9 and paragraphs with an outline level, and makes the entries links.
    constexpr char kInstruction[] = " TOC \\o \"1-9\" \\h \\z \\u ";
    // With no entries to fill in, the field is still written, empty and marked out of date, so
    // that the word processor can build the contents itself.
    if (info_.lines.empty()) {
      pugi::xml_node p = Element(content, "w:p");
      FieldBegin(p, kInstruction, true);
      FieldEnd(p);
      return;
    }
    for (std::size_t i = 0; i < info_.lines.size(); ++i) {
      const ContentsLine& line = info_.lines[i];
      pugi::xml_node p = Element(content, "w:p");
      Element(Element(p, "w:pPr"), "w:pStyle",
              {{"w:val", "TOC" + Num(HeadingStyleLevel(line.level))}});
      // The field opens in the first entry's paragraph and is closed in the last one's, with the
      // entries between as its result. With a single entry both happen in the same paragraph.
      if (i == 0) FieldBegin(p, kInstruction, true);
      const std::string mark = BookmarkName(i);
      pugi::xml_node link = Element(p, "w:hyperlink", {{"w:anchor", mark}, {"w:history", "1"}});
      Run(link, line.Title(), 0);
      Element(Element(link, "w:r"), "w:tab");
      // Page numbers are known only to the word processor, so the result is left empty here; the
      // updateFields setting has it filled in on opening.
      FieldBegin(link, " PAGEREF " + mark + " \\h ");
      TextElement(Element(link, "w:r"), "w:t", "", {{"xml:space", "preserve"}});
      FieldEnd(link);
      // Comes after the entry's own page field is closed, and goes into the paragraph rather than
      // the link, where the outer field was begun.
      if (i + 1 == info_.lines.size()) FieldEnd(p);
    }
  }

  // A run of text with the marks (and a character style); a tab in the
  // text is a tab of the line.
  void Run(pugi::xml_node parent, std::string_view text, uint8_t marks,
           const char* style = nullptr) {
    pugi::xml_node r = Element(parent, "w:r");
    // The code mark overrides a style passed in: a link marked as code looks like code, yet stays
    // a link, since that is the surrounding element's doing.
    if ((marks & kCode) != 0) style = "VerbatimChar";
    // Run properties have to come before the text, and are left out when there is nothing to set.
    if (marks != 0 || style != nullptr) {
      pugi::xml_node rPr = Element(r, "w:rPr");
      if (style != nullptr) Element(rPr, "w:rStyle", {{"w:val", style}});
      if ((marks & kStrong) != 0) Element(rPr, "w:b");
      if ((marks & kEmphasis) != 0) Element(rPr, "w:i");
    }
    // Cuts the text at its tabs: "a\tb" becomes the text a, a tab element and the text b. Empty
    // pieces are skipped, so a tab at either end or two in a row leave no empty text elements.
    std::size_t at = 0;
    for (;;) {
      const std::size_t tab = text.find('\t', at);
      const std::string_view piece =
          text.substr(at, tab == std::string_view::npos ? tab : tab - at);
      // Without the attribute, blanks at the ends of a piece could be lost, and words of
      // neighbouring runs would join.
      if (!piece.empty()) TextElement(r, "w:t", piece, {{"xml:space", "preserve"}});
      if (tab == std::string_view::npos) break;
      Element(r, "w:tab");
      at = tab + 1;
    }
  }

  // The type is written book::Spans because inside the class the plain name means this method.
  void Spans(pugi::xml_node p, const book::Spans& spans) {
    for (const Span& span : spans) {
      if (span.kind == Span::Kind::LineBreak) {
        Element(Element(p, "w:r"), "w:br");
      } else if (span.link.empty()) {
        Run(p, span.text, span.marks);
      } else {
        // A link in a text leads outside the document by relationship id, unlike the contents
        // entries, which name a bookmark.
        Run(Element(p, "w:hyperlink", {{"r:id", LinkId(span.link)}}), span.text, span.marks,
            "Hyperlink");
      }
    }
  }

  std::string LinkId(const std::string& target) {
    // A target seen before keeps its first id, as try_emplace then changes nothing. The size is
    // read before the insertion, so the first link gets rIdL1 and the second different one rIdL2.
    auto [it, added] =
        links_.try_emplace(target, "rIdL" + Num(static_cast<long long>(links_.size()) + 1));
    (void)added;
    return it->second;
  }

  // A paragraph of a text in its context: the style, the list's number or
  // the indent of the item's further paragraphs and of quotes.
  pugi::xml_node TextParagraph(pugi::xml_node parent, const char* style, Context& context) {
    pugi::xml_node p = Element(parent, "w:p");
    pugi::xml_node pPr = Element(p, "w:pPr");
    const bool inList = context.listDepth > 0;
    // Body text in a list becomes "ListParagraph"; quotes, code and texts with fixed lines keep
    // their own style there.
    Element(pPr, "w:pStyle",
            {{"w:val", inList && std::string_view(style) == "BodyText" ? "ListParagraph" : style}});
    // The numbered paragraph takes its indent from the numbering level. Setting the number to 0
    // makes the item's further paragraphs indented without a second number; the caller sees this
    // because the context is passed by reference.
    if (inList && context.numId != 0) {
      pugi::xml_node numPr = Element(pPr, "w:numPr");
      Element(numPr, "w:ilvl", {{"w:val", Num(context.listDepth - 1)}});
      Element(numPr, "w:numId", {{"w:val", Num(context.numId)}});
      context.numId = 0;
    } else if (inList || context.quoteDepth > 0) {
      // For example, a later paragraph in a list of depth 2 within one quote is indented by 567 *
      // 3 = 1701. This replaces the left indent of the style but leaves its right indent.
      const int indent = 567 * (context.listDepth + context.quoteDepth);
      Element(pPr, "w:ind", {{"w:left", Num(indent)}});
    }
    return p;
  }

  // The blocks share one context, so a number shown by the first paragraph is used up for those
  // after it.
  void AddBlocks(pugi::xml_node parent, const Blocks& blocks, Context& context) {
    for (const Block& block : blocks) AddBlock(parent, block, context);
  }

  void AddBlock(pugi::xml_node parent, const Block& block, Context& context) {
    switch (block.kind) {
      case Block::Kind::Paragraph: {
        // A quote takes precedence over line breaks. Outside quotes, text with its own line breaks
        // gets the style that is set left instead of justified.
        const char* style = context.quoteDepth > 0      ? "Quote"
                            : HasLineBreak(block.spans) ? "Wortlaut"
                                                        : "BodyText";
        Spans(TextParagraph(parent, style, context), block.spans);
        break;
      }
      case Block::Kind::Verbatim:
        Spans(TextParagraph(parent, context.quoteDepth > 0 ? "Quote" : "Wortlaut", context),
              block.spans);
        break;
      case Block::Kind::Code: {
        // The whole block is one paragraph with line breaks inside, so the style's space after it
        // comes once and not after each line.
        pugi::xml_node p = TextParagraph(parent, "SourceCode", context);
        bool first = true;
        for (std::string_view line : CodeLines(block)) {
          // The break goes before each line but the first, so that none is left over at the end.
          if (!first) Element(Element(p, "w:r"), "w:br");
          first = false;
          Run(p, line, 0);
        }
        break;
      }
      case Block::Kind::Quote: {
        // A copy, so that the deeper quote level ends with the block.
        Context inner = context;
        ++inner.quoteDepth;
        AddBlocks(parent, block.children, inner);
        // Hands the state of the number back: once the quote has shown it, the item's next
        // paragraph must not show it again; if the quote was empty, it is still to be shown.
        context.numId = inner.numId;
        break;
      }
      case Block::Kind::List: {
        // Lists nested deeper than the format's levels stay on the deepest one: a tenth list
        // within nine others is shown at depth 9.
        const int depth = std::min(context.listDepth + 1, kDeepestHeadingStyle);
        lists_.push_back(ListInstance{block.ordered, depth - 1, block.start});
        // Kept in a constant because nested lists add to lists_ while the items are written, and
        // later items still need this list's number.
        const int numId = static_cast<int>(lists_.size());
        for (const Blocks& item : block.items) {
          // Starts afresh from the surrounding context for each item, so the number is there again
          // for the next one.
          Context inner = context;
          inner.listDepth = depth;
          inner.numId = numId;  // shown by the item's first paragraph
          // An empty item still gets a paragraph, or its bullet or number would be missing and the
          // following items would count one too low.
          if (item.empty()) {
            TextParagraph(parent, "BodyText", inner);
          } else {
            AddBlocks(parent, item, inner);
          }
        }
        break;
      }
      case Block::Kind::Table:
        // The context is not passed on: a table takes the full text width without indent, even
        // inside a list or quote.
        AddTable(parent, block);
        break;
      // A heading within a chapter's text gets the heading style but no bookmark; the entries
      // filled in by Contents lead to bookmarks of chapters.
      case Block::Kind::Heading: {
        pugi::xml_node p = Element(parent, "w:p");
        Element(Element(p, "w:pPr"), "w:pStyle",
                {{"w:val", "Heading" + Num(HeadingStyleLevel(block.level))}});
        Spans(p, block.spans);
        break;
      }
      // An empty paragraph with a line below it. Indents of 2268 on both sides leave 9072 - 4536 =
      // 4536, so the line is half as wide as the text and centred.
      case Block::Kind::Rule: {
        pugi::xml_node p = Element(parent, "w:p");
        pugi::xml_node pPr = Element(p, "w:pPr");
        pugi::xml_node border = Element(pPr, "w:pBdr");
        Element(border, "w:bottom",
                {{"w:val", "single"}, {"w:sz", "6"}, {"w:space", "1"}, {"w:color", "auto"}});
        Element(pPr, "w:spacing", {{"w:before", "120"}, {"w:after", "240"}});
        Element(pPr, "w:ind", {{"w:left", "2268"}, {"w:right", "2268"}});
        break;
      }
    }
  }

  void AddTable(pugi::xml_node parent, const Block& block) {
    // The widest row decides, since rows may differ in length.
    std::size_t columns = 0;
    for (const auto& row : block.rows) columns = std::max(columns, row.size());
    // Also guards the division below against a table without rows or cells.
    if (columns == 0) return;
    // Rounded down: 5 columns get 1814 each. The table's width is then given as 5 * 1814 = 9070,
    // not 9072, so that it equals the sum of its columns.
    const int width = kTextWidth / static_cast<int>(columns);
    pugi::xml_node tbl = Element(parent, "w:tbl");
    pugi::xml_node tblPr = Element(tbl, "w:tblPr");
    Element(tblPr, "w:tblW", {{"w:w", Num(width * static_cast<int>(columns))}, {"w:type", "dxa"}});
    pugi::xml_node borders = Element(tblPr, "w:tblBorders");
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
      Element(borders, side,
              {{"w:val", "single"}, {"w:sz", "4"}, {"w:space", "0"}, {"w:color", "808080"}});
    }
    Element(tblPr, "w:tblLayout", {{"w:type", "fixed"}});
    pugi::xml_node grid = Element(tbl, "w:tblGrid");
    for (std::size_t c = 0; c < columns; ++c) Element(grid, "w:gridCol", {{"w:w", Num(width)}});
    for (std::size_t r = 0; r < block.rows.size(); ++r) {
      const bool head = block.header && r == 0;
      pugi::xml_node tr = Element(tbl, "w:tr");
      // The heading row is repeated at the top of each page the table runs on to.
      if (head) Element(Element(tr, "w:trPr"), "w:tblHeader");
      // Runs to the full number of columns, so a short row is filled up with empty cells and keeps
      // to the grid.
      for (std::size_t c = 0; c < columns; ++c) {
        pugi::xml_node tc = Element(tr, "w:tc");
        Element(Element(tc, "w:tcPr"), "w:tcW", {{"w:w", Num(width)}, {"w:type", "dxa"}});
        // Written for an empty cell too, as the format requires a paragraph in each cell.
        pugi::xml_node p = Element(tc, "w:p");
        pugi::xml_node pPr = Element(p, "w:pPr");
        Element(pPr, "w:pStyle", {{"w:val", "Tabelleninhalt"}});
        // Columns without an entry, and those not marked 'c' or 'r', keep the style's alignment.
        const char align = c < block.align.size() ? block.align[c] : 0;
        if (align == 'c' || align == 'r') {
          Element(pPr, "w:jc", {{"w:val", align == 'c' ? "center" : "right"}});
        }
        if (c < block.rows[r].size()) {
          // A copy, since the heading row adds the bold mark and the block itself is const.
          book::Spans cell = block.rows[r][c];
          if (head) {
            for (Span& span : cell) span.marks |= kStrong;
          }
          Spans(p, cell);
        }
      }
    }
    // A table is followed by a paragraph, or two tables would run together.
    Element(parent, "w:p");
  }

  // Parts without an entry of their own fall under the defaults by extension. Part names here are
  // absolute within the package, with a leading slash, unlike the names given to the zip.
  std::string ContentTypes() const {
    pugi::xml_document doc;
    pugi::xml_node types = Element(
        doc, "Types", {{"xmlns", "http://schemas.openxmlformats.org/package/2006/content-types"}});
    Element(types, "Default",
            {{"Extension", "rels"},
             {"ContentType", "application/vnd.openxmlformats-package.relationships+xml"}});
    Element(types, "Default", {{"Extension", "xml"}, {"ContentType", "application/xml"}});
    const std::string wml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
    const std::pair<const char*, std::string> overrides[] = {
        {"/word/document.xml", wml + "document.main+xml"},
        {"/word/styles.xml", wml + "styles+xml"},
        {"/word/settings.xml", wml + "settings+xml"},
        {"/word/numbering.xml", wml + "numbering+xml"},
        {"/word/footer1.xml", wml + "footer+xml"},
        {"/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml"},
        {"/docProps/app.xml",
         "application/vnd.openxmlformats-officedocument.extended-properties+xml"},
    };
    for (const auto& [part, type] : overrides) {
      Element(types, "Override", {{"PartName", part}, {"ContentType", type}});
    }
    // One header part per section, in step with the loop in Finish that adds them.
    for (std::size_t i = 1; i <= sections_.size(); ++i) {
      Element(types, "Override",
              {{"PartName", "/word/" + HeaderPartName(i)}, {"ContentType", wml + "header+xml"}});
    }
    return PartText(doc);
  }

  // Targets are relative to the root of the package; this is where a reader finds the main
  // document and the properties.
  static std::string PackageRelationships() {
    pugi::xml_document doc;
    pugi::xml_node rels =
        Element(doc, "Relationships",
                {{"xmlns", "http://schemas.openxmlformats.org/package/2006/relationships"}});
    Element(rels, "Relationship",
            {{"Id", "rId1"},
             {"Type",
              "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"},
             {"Target", "word/document.xml"}});
    Element(rels, "Relationship",
            {{"Id", "rId2"},
             {"Type",
              "http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
              "core-properties"},
             {"Target", "docProps/core.xml"}});
    Element(rels, "Relationship",
            {{"Id", "rId3"},
             {"Type",
              "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
              "extended-properties"},
             {"Target", "docProps/app.xml"}});
    return PartText(doc);
  }

  // Targets are relative to the word folder. The ids have to be those that SectionProperties and
  // LinkId write into the document.
  std::string DocumentRelationships() const {
    pugi::xml_document doc;
    pugi::xml_node rels =
        Element(doc, "Relationships",
                {{"xmlns", "http://schemas.openxmlformats.org/package/2006/relationships"}});
    const std::string base = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const char* const parts[][3] = {
        {"rIdStyles", "styles", "styles.xml"},
        {"rIdSettings", "settings", "settings.xml"},
        {"rIdNumbering", "numbering", "numbering.xml"},
        {"rIdFooter", "footer", "footer1.xml"},
    };
    for (const auto& part : parts) {
      Element(rels, "Relationship",
              {{"Id", part[0]}, {"Type", base + part[1]}, {"Target", part[2]}});
    }
    for (std::size_t i = 1; i <= sections_.size(); ++i) {
      Element(rels, "Relationship",
              {{"Id", "rIdH" + Num(static_cast<long long>(i))},
               {"Type", base + "header"},
               {"Target", HeaderPartName(i)}});
    }
    // The external mode makes the target an address outside; without it the reader would look for
    // a part of that name in the package.
    for (const auto& [target, id] : links_) {
      Element(rels, "Relationship",
              {{"Id", id},
               {"Type", base + "hyperlink"},
               {"Target", target},
               {"TargetMode", "External"}});
    }
    return PartText(doc);
  }

  std::string CoreProperties(std::time_t now) const {
    pugi::xml_document doc;
    pugi::xml_node core = Element(
        doc, "cp:coreProperties",
        {{"xmlns:cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties"},
         {"xmlns:dc", "http://purl.org/dc/elements/1.1/"},
         {"xmlns:dcterms", "http://purl.org/dc/terms/"},
         {"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"}});
    TextElement(core, "dc:title", info_.title);
    if (!info_.author.empty()) TextElement(core, "dc:creator", info_.author);
    TextElement(core, "dc:language", info_.language);
    char stamp[32];
    // UTC, as the "Z" at the end states. The stamp takes 20 characters and its terminating zero,
    // well within the buffer.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
    TextElement(core, "dcterms:created", stamp, {{"xsi:type", "dcterms:W3CDTF"}});
    TextElement(core, "dcterms:modified", stamp, {{"xsi:type", "dcterms:W3CDTF"}});
    return PartText(doc);
  }

  static std::string AppProperties() {
    pugi::xml_document doc;
    pugi::xml_node props = Element(
        doc, "Properties",
        {{"xmlns", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"}});
    TextElement(props, "Application", "ZWEIGWERK");
    return PartText(doc);
  }

  // The settings are added in the sequence the format's schema sets; a new one has to go to its
  // place in it, not simply to the end.
  static std::string SettingsPart() {
    pugi::xml_document doc;
    pugi::xml_node settings =
        Element(doc, "w:settings",
                {{"xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"}});
    Element(settings, "w:defaultTabStop", {{"w:val", "709"}});
    Element(settings, "w:autoHyphenation");
    Element(settings, "w:hyphenationZone", {{"w:val", "425"}});
    // The word processor brings the contents and page references up to
    // date when it opens the document.
    Element(settings, "w:updateFields", {{"w:val", "true"}});
    pugi::xml_node compat = Element(settings, "w:compat");
    // Mode 15 keeps Word from opening the document in the compatibility mode for older formats.
    Element(compat, "w:compatSetting",
            {{"w:name", "compatibilityMode"},
             {"w:uri", "http://schemas.microsoft.com/office/word"},
             {"w:val", "15"}});
    Element(settings, "w:themeFontLang", {{"w:val", "de-DE"}});
    Element(settings, "w:decimalSymbol", {{"w:val", ","}});
    Element(settings, "w:listSeparator", {{"w:val", ";"}});
    return PartText(doc);
  }

  BookInfo info_;
  AnonymousFile body_;
  Envelope envelope_;
  // In the order the lists begin in the text, an outer list before those inside it; the position
  // plus 1 is the list's number.
  std::vector<ListInstance> lists_;
  std::vector<std::string> sections_;         // the heading that opens each body section
  // Ends in the paragraph that may still have to take a section's properties. It is written out by
  // the next AddChapter or by Finish.
  pugi::xml_document pending_;                // the chapter before, not yet written
  std::map<std::string, std::string> links_;  // address -> relationship id
};

}  // namespace

std::unique_ptr<BookWriter> MakeDocxWriter() {
  return std::make_unique<DocxWriter>();
}

}  // namespace book
