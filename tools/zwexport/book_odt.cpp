// OpenDocument text (.odt): content.xml written chapter by chapter into a
// scratch file, the other parts made at the end, the mimetype stored first,
// all packed by libzip. Headings are text:h with the styles "Heading 1" to
// "Heading 9" and their outline level; the contents are a
// text:table-of-content that the word processor can update, its entries
// filled in with references to the headings' pages; the page header shows
// the chapter (a text:chapter field), the footer the page number.
#include <algorithm>
#include <ctime>
#include <string>

#include "common/host/anonymous_file.h"
#include "common/host/file_replace.h"
#include "tools/zwexport/book_writer.h"
#include "tools/zwexport/xml_part.h"
#include "tools/zwexport/zip_package.h"

namespace book {

namespace {

// Written twice by Contents(): into the template the word processor uses when it updates the
// contents, and into the body made here. Both have to agree, or the title would change with the
// first update.
constexpr char kContentsTitle[] = "Inhaltsverzeichnis";
// Stands both in the package's mimetype entry and in the manifest's entry for "/"; the two must
// name the same type.
constexpr char kMimeType[] = "application/vnd.oasis.opendocument.text";

// Each pair is a prefix declaration and its address. A prefix used in a part built on Root() has
// to be listed here, or the part is not well-formed for a reader that resolves namespaces. The
// manifest declares its own prefix instead. The last dimension leaves 79 characters and the ending
// zero for each string.
constexpr char kNamespaces[][2][80] = {
    {"xmlns:office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
    {"xmlns:style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
    {"xmlns:text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
    {"xmlns:table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
    {"xmlns:fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
    {"xmlns:svg", "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"},
    {"xmlns:xlink", "http://www.w3.org/1999/xlink"},
    {"xmlns:dc", "http://purl.org/dc/elements/1.1/"},
    {"xmlns:meta", "urn:oasis:names:tc:opendocument:xmlns:meta:1.0"},
};

// Declares every namespace of the table on the root, whether the part uses it or not, so that code
// further down can write prefixed names freely. The node returned belongs to doc and is of use
// only as long as doc lives.
pugi::xml_node Root(pugi::xml_document& doc, const char* name) {
  pugi::xml_node root = doc.append_child(name);
  for (const auto& ns : kNamespaces) root.append_attribute(ns[0]).set_value(ns[1]);
  root.append_attribute("office:version").set_value("1.3");
  return root;
}

// The styles every book has: fonts, the paragraph and text styles, the
// outline without numbers (the headings carry theirs as text), the page
// layouts and the two master pages: the title page without, and the
// chapters' pages with header and footer.
constexpr char kStyles[] = R"(<x>
<office:font-face-decls>
<style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'" style:font-family-generic="roman" style:font-pitch="variable"/>
<style:font-face style:name="Liberation Mono" svg:font-family="'Liberation Mono'" style:font-family-generic="modern" style:font-pitch="fixed"/>
</office:font-face-decls>
<office:styles>
<style:default-style style:family="paragraph"><style:paragraph-properties fo:hyphenation-ladder-count="no-limit" style:writing-mode="page"/><style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt" fo:language="de" fo:country="DE" fo:hyphenate="true" fo:hyphenation-remain-char-count="2" fo:hyphenation-push-char-count="2"/></style:default-style>
<style:style style:name="Standard" style:family="paragraph" style:class="text"/>
<style:style style:name="Heading" style:family="paragraph" style:parent-style-name="Standard" style:next-style-name="Text_20_body" style:class="text"><style:paragraph-properties fo:margin-top="0.42cm" fo:margin-bottom="0.21cm" fo:keep-with-next="always"/><style:text-properties fo:font-weight="bold" fo:hyphenate="false"/></style:style>
<style:style style:name="Text_20_body" style:display-name="Text body" style:family="paragraph" style:parent-style-name="Standard" style:class="text"><style:paragraph-properties fo:margin-top="0cm" fo:margin-bottom="0.21cm" fo:line-height="115%" fo:text-align="justify" fo:orphans="2" fo:widows="2"/></style:style>
<style:style style:name="Wortlaut" style:family="paragraph" style:parent-style-name="Text_20_body" style:class="text"><style:paragraph-properties fo:text-align="start"/></style:style>
<style:style style:name="Title" style:family="paragraph" style:parent-style-name="Standard" style:next-style-name="Author" style:class="chapter"><style:paragraph-properties fo:margin-top="8cm" fo:margin-bottom="0.8cm" fo:text-align="center"/><style:text-properties fo:font-size="28pt" fo:font-weight="bold"/></style:style>
<style:style style:name="Author" style:family="paragraph" style:parent-style-name="Standard" style:class="chapter"><style:paragraph-properties fo:text-align="center"/><style:text-properties fo:font-size="16pt"/></style:style>
<style:style style:name="Contents_20_Heading" style:display-name="Contents Heading" style:family="paragraph" style:parent-style-name="Heading" style:class="index"><style:paragraph-properties fo:break-before="page" fo:margin-top="0.85cm" fo:margin-bottom="0.6cm"/><style:text-properties fo:font-size="18pt"/></style:style>
<style:style style:name="Preformatted_20_Text" style:display-name="Preformatted Text" style:family="paragraph" style:parent-style-name="Standard" style:class="html"><style:paragraph-properties fo:margin-top="0cm" fo:margin-bottom="0.21cm"/><style:text-properties style:font-name="Liberation Mono" fo:font-size="10pt" fo:hyphenate="false"/></style:style>
<style:style style:name="Quotations" style:family="paragraph" style:parent-style-name="Text_20_body" style:class="html"><style:paragraph-properties fo:margin-left="1cm" fo:margin-right="1cm"/><style:text-properties fo:font-style="italic"/></style:style>
<style:style style:name="List_20_Contents" style:display-name="List Contents" style:family="paragraph" style:parent-style-name="Text_20_body" style:class="list"><style:paragraph-properties fo:margin-bottom="0.1cm" fo:text-align="start"/></style:style>
<style:style style:name="Table_20_Contents" style:display-name="Table Contents" style:family="paragraph" style:parent-style-name="Standard" style:class="extra"><style:paragraph-properties fo:margin-top="0.05cm" fo:margin-bottom="0.05cm"/></style:style>
<style:style style:name="Table_20_Heading" style:display-name="Table Heading" style:family="paragraph" style:parent-style-name="Table_20_Contents" style:class="extra"><style:text-properties fo:font-weight="bold"/></style:style>
<style:style style:name="Horizontal_20_Line" style:display-name="Horizontal Line" style:family="paragraph" style:parent-style-name="Standard" style:class="html"><style:paragraph-properties fo:margin-left="4cm" fo:margin-right="4cm" fo:margin-top="0.2cm" fo:margin-bottom="0.4cm" fo:border-bottom="0.5pt solid #000000" fo:padding="0cm"/><style:text-properties fo:font-size="6pt"/></style:style>
<style:style style:name="Header" style:family="paragraph" style:parent-style-name="Standard" style:class="extra"><style:paragraph-properties fo:text-align="center" fo:border-bottom="0.5pt solid #000000" fo:padding-bottom="0.05cm"/><style:text-properties fo:font-size="10pt" fo:font-style="italic"/></style:style>
<style:style style:name="Footer" style:family="paragraph" style:parent-style-name="Standard" style:class="extra"><style:paragraph-properties fo:text-align="center"/><style:text-properties fo:font-size="10pt"/></style:style>
<style:style style:name="Source_20_Text" style:display-name="Source Text" style:family="text"><style:text-properties style:font-name="Liberation Mono" fo:font-size="11pt"/></style:style>
<style:style style:name="Internet_20_link" style:display-name="Internet link" style:family="text"><style:text-properties fo:color="#1f4e79" style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
<style:style style:name="Index_20_Link" style:display-name="Index Link" style:family="text"/>
<text:outline-style style:name="Outline"/>
</office:styles>
<office:automatic-styles>
<style:page-layout style:name="Seite"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" style:print-orientation="portrait" fo:margin-top="1.5cm" fo:margin-bottom="1.5cm" fo:margin-left="2.5cm" fo:margin-right="2.5cm"/><style:header-style><style:header-footer-properties fo:min-height="0.6cm" fo:margin-bottom="0.5cm"/></style:header-style><style:footer-style><style:header-footer-properties fo:min-height="0.6cm" fo:margin-top="0.5cm"/></style:footer-style></style:page-layout>
<style:page-layout style:name="Titel"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" style:print-orientation="portrait" fo:margin-top="2.5cm" fo:margin-bottom="2.5cm" fo:margin-left="2.5cm" fo:margin-right="2.5cm"/></style:page-layout>
</office:automatic-styles>
<office:master-styles>
<style:master-page style:name="Standard" style:page-layout-name="Seite"><style:header><text:p text:style-name="Header"><text:chapter text:display="name" text:outline-level="1"/></text:p></style:header><style:footer><text:p text:style-name="Footer"><text:page-number text:select-page="current"/></text:p></style:footer></style:master-page>
<style:master-page style:name="Titelseite" style:page-layout-name="Titel"/>
</office:master-styles>
</x>)";

struct HeadingLook {
  const char* size;
  const char* top;
  bool italic;
};
// Indexed by level - 1, so level 1 takes the first row and level 9 the last. A larger
// kDeepestHeadingStyle needs new rows here: the ones left out would hold null pointers for size
// and top margin.
constexpr HeadingLook kHeadingLooks[kDeepestHeadingStyle] = {
    {"20pt", "0.85cm", false}, {"16pt", "0.64cm", false}, {"14pt", "0.53cm", false},
    {"13pt", "0.42cm", false}, {"12pt", "0.42cm", false}, {"12pt", "0.35cm", true},
    {"12pt", "0.35cm", true},  {"11pt", "0.35cm", true},  {"11pt", "0.35cm", true}};

// "_20_" is how ODF writes a blank inside a style name; the name with a real blank goes into the
// display name. The level is clamped first, so 12 gives "Heading_20_9" and 0 gives "Heading_20_1",
// and the result names a style that StylesPart() makes.
std::string HeadingStyle(int level) {
  return "Heading_20_" + Num(HeadingStyleLevel(level));
}

// Takes the fixed styles from kStyles, then adds what differs by level in a loop: a heading style,
// a contents style and an outline entry for each of the nine levels. The names made here are the
// ones the content refers to, so a change of name has to be made on both sides.
std::string StylesPart() {
  pugi::xml_document templ;
  // The <x> around the template declares no namespaces. That is enough here because pugixml treats
  // prefixes as plain parts of names; the copies below come to stand under a root that does
  // declare them.
  templ.load_string(kStyles);
  pugi::xml_document doc;
  pugi::xml_node root = Root(doc, "office:document-styles");
  // append_copy copies a whole subtree, so doc keeps nothing that belongs to templ.
  for (pugi::xml_node part : templ.child("x").children()) root.append_copy(part);
  pugi::xml_node styles = root.child("office:styles");
  pugi::xml_node outline = styles.child("text:outline-style");
  for (int level = 1; level <= kDeepestHeadingStyle; ++level) {
    const HeadingLook& look = kHeadingLooks[level - 1];
    pugi::xml_node style = Element(styles, "style:style",
                                   {{"style:name", HeadingStyle(level)},
                                    {"style:display-name", "Heading " + Num(level)},
                                    {"style:family", "paragraph"},
                                    {"style:parent-style-name", "Heading"},
                                    {"style:next-style-name", "Text_20_body"},
                                    {"style:default-outline-level", Num(level)},
                                    {"style:class", "text"}});
    // Moves the new style in front of the outline style, which thereby stays behind all paragraph
    // styles. The move keeps the node itself, so the handle can still be used to add the
    // properties below.
    styles.insert_move_before(style, outline);
    Element(style, "style:paragraph-properties", {{"fo:margin-top", look.top}});
    pugi::xml_node text = Element(style, "style:text-properties", {{"fo:font-size", look.size}});
    if (look.italic) text.append_attribute("fo:font-style").set_value("italic");

    pugi::xml_node contents = Element(styles, "style:style",
                                      {{"style:name", "Contents_20_" + Num(level)},
                                       {"style:display-name", "Contents " + Num(level)},
                                       {"style:family", "paragraph"},
                                       {"style:parent-style-name", "Standard"},
                                       {"style:class", "index"}});
    styles.insert_move_before(contents, outline);
    // Each level is set in by another 5mm, and the tab stop below is shortened by the same amount.
    // Level 3 has a margin of 10mm and a stop at 150mm, together 160mm: the text width of the
    // page, 21cm less two margins of 2.5cm. A change of the page margins in kStyles has to be
    // followed here.
    pugi::xml_node props = Element(contents, "style:paragraph-properties",
                                   {{"fo:margin-left", Num(5 * (level - 1)) + "mm"},
                                    {"fo:margin-top", level == 1 ? "0.2cm" : "0cm"},
                                    {"fo:margin-bottom", "0.07cm"}});
    Element(Element(props, "style:tab-stops"), "style:tab-stop",
            {{"style:position", Num(160 - 5 * (level - 1)) + "mm"},
             {"style:type", "right"},
             {"style:leader-style", "dotted"},
             {"style:leader-text", "."}});
    if (level == 1) Element(contents, "style:text-properties", {{"fo:font-weight", "bold"}});

    Element(outline, "text:outline-level-style",
            {{"text:level", Num(level)}, {"style:num-format", ""}});
  }
  return PartText(doc);
}

// Styles of the content itself: the page breaks before headings, the
// start of the chapters' pages, the marks of text, lists and tables.
void AutomaticStyles(pugi::xml_node parent) {
  // These styles go out with the opening of content.xml, before any chapter is known. Hence the
  // break and start styles are made for all nine levels in advance, and AddChapter() only has to
  // pick one by name.
  pugi::xml_node styles = Element(parent, "office:automatic-styles");
  for (int level = 1; level <= kDeepestHeadingStyle; ++level) {
    const std::string heading = HeadingStyle(level);
    // With the heading style as parent, the look comes from styles.xml and only the page break is
    // added here.
    pugi::xml_node breaking = Element(styles, "style:style",
                                      {{"style:name", "Umbruch" + Num(level)},
                                       {"style:family", "paragraph"},
                                       {"style:parent-style-name", heading}});
    Element(breaking, "style:paragraph-properties", {{"fo:break-before", "page"}});
    // The first chapter takes the pages with header and footer, numbered
    // from 1.
    pugi::xml_node start = Element(styles, "style:style",
                                   {{"style:name", "Anfang" + Num(level)},
                                    {"style:family", "paragraph"},
                                    {"style:parent-style-name", heading},
                                    {"style:master-page-name", "Standard"}});
    // Naming a master page in a paragraph style already starts a new page in ODF, so this style
    // needs no break of its own. The page number given here restarts the count, and the title page
    // and the contents do not add to the chapters' numbers.
    Element(start, "style:paragraph-properties", {{"style:page-number", "1"}});
  }
  Element(styles, "style:style",
          {{"style:name", "Titel"},
           {"style:family", "paragraph"},
           {"style:parent-style-name", "Title"},
           {"style:master-page-name", "Titelseite"}});
  // Emphasis and strong together need a style of their own, because Spans() puts a single
  // text:span around a run for both marks. The names have to match the ones chosen there.
  const char* const marks[][3] = {
      {"Kursiv", "italic", "normal"}, {"Fett", "normal", "bold"}, {"FettKursiv", "italic", "bold"}};
  for (const auto& mark : marks) {
    pugi::xml_node style =
        Element(styles, "style:style", {{"style:name", mark[0]}, {"style:family", "text"}});
    Element(style, "style:text-properties",
            {{"fo:font-style", mark[1]}, {"fo:font-weight", mark[2]}});
  }
  for (int ordered = 0; ordered < 2; ++ordered) {
    pugi::xml_node list =
        Element(styles, "text:list-style", {{"style:name", ordered ? "Nummern" : "Punkte"}});
    static const char* const kBullets[] = {"\xE2\x80\xA2", "\xE2\x97\xA6", "\xE2\x96\xAA"};
    // ODF lists have ten levels, and each gets its look here. The three bullets repeat from level
    // 4 on, since (4 - 1) % 3 is 0 again.
    for (int level = 1; level <= 10; ++level) {
      pugi::xml_node style = ordered ? Element(list, "text:list-level-style-number",
                                               {{"text:level", Num(level)},
                                                {"style:num-suffix", "."},
                                                {"style:num-format", "1"}})
                                     : Element(list, "text:list-level-style-bullet",
                                               {{"text:level", Num(level)},
                                                {"text:bullet-char", kBullets[(level - 1) % 3]}});
      pugi::xml_node props =
          Element(style, "style:list-level-properties",
                  {{"text:list-level-position-and-space-mode", "label-alignment"}});
      // Text of a level starts at level * 7 mm and its label hangs 5mm to the left of it. At level
      // 2 the label begins at 9mm, and the tab after it leads to 14mm, where further lines begin
      // too.
      Element(props, "style:list-level-label-alignment",
              {{"text:label-followed-by", "listtab"},
               {"text:list-tab-stop-position", Num(level * 7) + "mm"},
               {"fo:text-indent", "-5mm"},
               {"fo:margin-left", Num(level * 7) + "mm"}});
    }
  }
  // 16cm is the text width of the page layout in kStyles, 21cm less 2.5cm on either side, so a
  // table fills the line.
  pugi::xml_node table =
      Element(styles, "style:style", {{"style:name", "Tabelle"}, {"style:family", "table"}});
  Element(table, "style:table-properties",
          {{"style:width", "16cm"},
           {"table:align", "margins"},
           {"fo:margin-top", "0.1cm"},
           {"fo:margin-bottom", "0.3cm"}});
  pugi::xml_node cell =
      Element(styles, "style:style", {{"style:name", "Zelle"}, {"style:family", "table-cell"}});
  Element(cell, "style:table-cell-properties",
          {{"fo:padding", "0.1cm"}, {"fo:border", "0.5pt solid #808080"}});
  // AddTable() spells out "Zelle_center" and "Zelle_end" for columns marked 'c' and 'r'. Other
  // body cells use the parent style as it is, so there is no third style.
  for (const char* align : {"center", "end"}) {
    pugi::xml_node style = Element(styles, "style:style",
                                   {{"style:name", std::string("Zelle_") + align},
                                    {"style:family", "paragraph"},
                                    {"style:parent-style-name", "Table_20_Contents"}});
    Element(style, "style:paragraph-properties", {{"fo:text-align", align}});
  }
}

// Text as ODF keeps it: a blank after a blank (or at the start of a
// paragraph or line) as text:s, a tab as text:tab. Words and the single
// blanks between them stay one text node, so that a long paragraph costs
// little more than its text.
class OdfText {
 public:
  // Walks the text in stretches of one kind: a tab, a word, or a row of blanks. Words and first
  // blanks gather in run, which is written out before an element has to follow it. "a", two blanks
  // and "b" become the text "a ", a text:s and the text "b"; without the text:s a reader would
  // collapse the two blanks into one.
  void Add(pugi::xml_node parent, std::string_view text) {
    std::string run;
    std::size_t at = 0;
    while (at < text.size()) {
      if (text[at] == '\t') {
        Flush(parent, run);
        Element(parent, "text:tab");
        // Makes a blank that follows the tab come out as text:s and not as plain text that could
        // be collapsed.
        lastBlank_ = true;
        ++at;
        continue;
      }
      if (text[at] != ' ') {
        // Only blanks and tabs end a word; everything else passes through unchanged. Searching by
        // bytes cannot split a UTF-8 character, because the bytes of a multibyte character are all
        // 0x80 or above.
        std::size_t end = text.find_first_of(" \t", at);
        if (end == std::string_view::npos) end = text.size();
        run.append(text.substr(at, end - at));
        lastBlank_ = false;
        at = end;
        continue;
      }
      std::size_t end = text.find_first_not_of(' ', at);
      if (end == std::string_view::npos) end = text.size();
      std::size_t blanks = end - at;
      // The first blank after a word can stay plain text; the rest become text:s. Three blanks
      // after a word leave blanks at 2, while three at the start of a paragraph all count, since
      // lastBlank_ is true there.
      if (!lastBlank_) {
        run += ' ';
        --blanks;
      }
      if (blanks > 0) {
        Flush(parent, run);
        pugi::xml_node s = Element(parent, "text:s");
        // ODF reads a text:s without a count as one blank, so the attribute is needed only from
        // two on.
        if (blanks > 1)
          s.append_attribute("text:c").set_value(Num(static_cast<long long>(blanks)).c_str());
      }
      lastBlank_ = true;
      at = end;
    }
    // The run ends with the call, because the next call may write under another parent, such as
    // the span of other marks.
    Flush(parent, run);
  }
  void LineBreak(pugi::xml_node parent) {
    Element(parent, "text:line-break");
    // A new line counts like the start of a paragraph, so the indentation of a code line is kept
    // as text:s.
    lastBlank_ = true;
  }

 private:
  // Leaves run empty in every case, and makes no text node when there is nothing to write.
  static void Flush(pugi::xml_node parent, std::string& run) {
    if (!run.empty()) AddText(parent, run);
    run.clear();
  }

  // Carried from one Add() to the next, whatever parent each is given, because blanks collapse
  // across span borders too. If a run ends in a blank and the next begins with one, the second
  // becomes text:s. So a paragraph needs one OdfText for all its runs, and a new paragraph needs a
  // new one.
  bool lastBlank_ = true;  // at the start of the paragraph
};

// Begin() writes the opening of content.xml and the front matter, each AddChapter() appends its
// chapter behind that, and Finish() closes the XML and packs it. The scratch file only grows, so
// the calls must come in this order and the chapters in book order. Nothing sets first_ and
// tables_ back, so one writer makes one book.
class OdtWriter : public BookWriter {
 public:
  Failure Begin(const BookInfo& info, const std::string& scratchFolder) override {
    // Kept as a copy because Finish() still needs the title, author and language for meta.xml.
    info_ = info;
    if (!content_.Create(scratchFolder)) return Failure{kWriteFailed};
    // The document is first built with an empty office:text and then divided at that element. The
    // part before its content is written now, the part after it in Finish(), and all that is
    // written in between becomes the content of office:text.
    pugi::xml_document skeleton;
    pugi::xml_node root = Root(skeleton, "office:document-content");
    AutomaticStyles(root);
    pugi::xml_node text = Element(Element(root, "office:body"), "office:text");
    envelope_ = EnvelopeAround(skeleton, text);
    content_.Write(envelope_.open);

    pugi::xml_document front;
    OdfText title;
    title.Add(Element(front, "text:p", {{"text:style-name", "Titel"}}), info_.title);
    if (!info_.author.empty()) {
      OdfText author;
      author.Add(Element(front, "text:p", {{"text:style-name", "Author"}}), info_.author);
    }
    if (info_.contents) Contents(front);
    EmitChildren(front, content_);
    return Done();
  }

  Failure AddChapter(const Chapter& chapter) override {
    pugi::xml_document doc;
    const int level = HeadingStyleLevel(chapter.level);
    std::string style = HeadingStyle(level);
    // The start style wins over newPage because its master page begins a new page anyway. Its
    // level is still that of the chapter, so a book that opens at level 2 takes "Anfang2". Without
    // this style the chapters would stay on the title page's layout, with no header or footer.
    if (first_) {
      style = "Anfang" + Num(level);
    } else if (chapter.newPage) {
      style = "Umbruch" + Num(level);
    }
    first_ = false;
    pugi::xml_node h =
        Element(doc, "text:h", {{"text:style-name", style}, {"text:outline-level", Num(level)}});
    // The target of the contents entry. Contents() builds the same name from the position in
    // info_.lines, so chapter.index has to equal that position, or link and page number lead to
    // another heading.
    Element(h, "text:bookmark", {{"text:name", BookmarkName(chapter.index)}});
    OdfText text;
    text.Add(h, chapter.Title());
    Context context;
    // The heading goes out before the blocks, and each block right after it is made. doc is local
    // and nothing else writes it, so a node added without such a call after it would be missing
    // from the book.
    EmitLeadingChildren(doc, content_);
    for (const Block& block : chapter.blocks) {
      AddBlock(doc, block, context);
      EmitLeadingChildren(doc, content_);
    }
    return Done();
  }

  // The closing part has to be written and flushed before the size is taken, or the packed
  // content.xml would be cut short. The chain of && stops at the first part that fails, and
  // nothing is written to out in that case. One time serves both the package and meta.xml, so
  // their stamps agree.
  Failure Finish(FileReplacement& out) override {
    content_.Write(envelope_.close);
    if (!content_.Flush()) return Failure{kWriteFailed};
    ZipPackage zip;
    const std::time_t now = std::time(nullptr);
    // ODF wants the mimetype as the first entry and uncompressed, so that a program can tell the
    // type from the first bytes of the file. A part added here needs an entry in Manifest() as
    // well.
    bool ok = zip.Begin(now) && zip.AddStored("mimetype", kMimeType) &&
              zip.AddText("META-INF/manifest.xml", Manifest()) &&
              zip.AddText("meta.xml", Meta(now)) && zip.AddText("styles.xml", StylesPart()) &&
              zip.AddRange("content.xml", content_, 0, content_.Size());
    ok = ok && zip.Write(out);
    return ok ? Failure{} : Failure{kWriteFailed};
  }

 private:
  // What surrounds a block. AddBlock() changes only a copy when it goes down into a quote or list,
  // so the blocks after it see the outer state again.
  struct Context {
    int quoteDepth = 0;
    bool inList = false;
  };

  // Counts from 1: the chapter with index 0 has the bookmark "k1". Headings, contents links and
  // page references all take their names from here.
  static std::string BookmarkName(std::size_t index) {
    return Num("k", static_cast<long long>(index) + 1);
  }

  // The writes to content_ are not checked one by one; each step asks the file at its end whether
  // it has failed.
  Failure Done() { return content_.Failed() ? Failure{kWriteFailed} : Failure{}; }

  // The contents as the word processor keeps its own: the source (the
  // outline, nine levels, each entry linked, with its page) and the body
  // made already, each page a reference to the heading's bookmark.
  void Contents(pugi::xml_node parent) {
    pugi::xml_node toc =
        Element(parent, "text:table-of-content",
                {{"text:protected", "true"}, {"text:name", "Inhaltsverzeichnis1"}});
    pugi::xml_node source = Element(toc, "text:table-of-content-source",
                                    {{"text:outline-level", Num(kDeepestHeadingStyle)}});
    TextElement(source, "text:index-title-template", kContentsTitle,
                {{"text:style-name", "Contents_20_Heading"}});
    for (int level = 1; level <= kDeepestHeadingStyle; ++level) {
      // The template lists the pieces of an entry in the order used for the body below: link,
      // text, tab, page number, end of link. An update by the word processor then gives entries of
      // the same form.
      pugi::xml_node entry = Element(
          source, "text:table-of-content-entry-template",
          {{"text:outline-level", Num(level)}, {"text:style-name", "Contents_20_" + Num(level)}});
      Element(entry, "text:index-entry-link-start", {{"text:style-name", "Index_20_Link"}});
      Element(entry, "text:index-entry-text");
      Element(entry, "text:index-entry-tab-stop",
              {{"style:type", "right"}, {"style:leader-char", "."}});
      Element(entry, "text:index-entry-page-number");
      Element(entry, "text:index-entry-link-end");
    }
    pugi::xml_node body = Element(toc, "text:index-body");
    pugi::xml_node head =
        Element(body, "text:index-title", {{"text:name", "Inhaltsverzeichnis1_Head"}});
    TextElement(head, "text:p", kContentsTitle, {{"text:style-name", "Contents_20_Heading"}});
    for (std::size_t i = 0; i < info_.lines.size(); ++i) {
      const ContentsLine& line = info_.lines[i];
      // Clamped like the headings, so a chapter at level 11 gets an entry in the style "Contents
      // 9".
      pugi::xml_node p =
          Element(body, "text:p",
                  {{"text:style-name", "Contents_20_" + Num(HeadingStyleLevel(line.level))}});
      const std::string mark = BookmarkName(i);
      pugi::xml_node link = Element(p, "text:a",
                                    {{"xlink:type", "simple"},
                                     {"xlink:href", "#" + mark},
                                     {"text:style-name", "Index_20_Link"}});
      OdfText text;
      text.Add(link, line.Title());
      Element(link, "text:tab");
      // Left without text, because the page is known only once the word processor has laid out the
      // book; it fills in the number from the bookmark.
      Element(link, "text:bookmark-ref",
              {{"text:reference-format", "page"}, {"text:ref-name", mark}});
    }
  }

  // Wraps each run from the outside in: link, then emphasis or strong, then code, with at moving
  // down to the innermost element. A linked run with marks 5 becomes a text:a holding a "Kursiv"
  // span holding a "Source_20_Text" span. In this class the method's name hides the type, hence
  // book::Spans in the parameter.
  void Spans(pugi::xml_node p, const book::Spans& spans) {
    OdfText text;
    for (const Span& span : spans) {
      if (span.kind == Span::Kind::LineBreak) {
        // Goes straight into the paragraph; marks and link of a line break have no effect.
        text.LineBreak(p);
        continue;
      }
      pugi::xml_node at = p;
      if (!span.link.empty()) {
        at = Element(at, "text:a",
                     {{"xlink:type", "simple"},
                      {"xlink:href", span.link},
                      {"text:style-name", "Internet_20_link"}});
      }
      // Drops the code mark, which gets its own span below. With all three marks set, 7 becomes 3,
      // which is neither single mark and so takes "FettKursiv".
      const uint8_t marks = span.marks & (kEmphasis | kStrong);
      if (marks != 0) {
        const char* style = marks == kEmphasis ? "Kursiv"
                            : marks == kStrong ? "Fett"
                                               : "FettKursiv";
        at = Element(at, "text:span", {{"text:style-name", style}});
      }
      if ((span.marks & kCode) != 0) {
        at = Element(at, "text:span", {{"text:style-name", "Source_20_Text"}});
      }
      text.Add(at, span.text);
    }
  }

  // Settles the style by surroundings. A quote comes before a list, and code keeps its fixed-width
  // style in both. In a list only plain body text changes: "Wortlaut" stays as it is there, but
  // becomes "Quotations" inside a quote. The names are compared as string_view because comparing
  // the pointers would compare addresses.
  pugi::xml_node TextParagraph(pugi::xml_node parent, const char* style, const Context& context) {
    if (context.quoteDepth > 0 && std::string_view(style) != "Preformatted_20_Text") {
      style = "Quotations";
    } else if (context.inList && std::string_view(style) == "Text_20_body") {
      style = "List_20_Contents";
    }
    return Element(parent, "text:p", {{"text:style-name", style}});
  }

  void AddBlocks(pugi::xml_node parent, const Blocks& blocks, const Context& context) {
    for (const Block& block : blocks) AddBlock(parent, block, context);
  }

  // Writes one block under parent and calls itself through AddBlocks() for quotes and list items,
  // so nesting may go to any depth the call stack allows. Tables, headings and rules take no
  // notice of the context.
  void AddBlock(pugi::xml_node parent, const Block& block, const Context& context) {
    switch (block.kind) {
      case Block::Kind::Paragraph:
        Spans(
            TextParagraph(parent, HasLineBreak(block.spans) ? "Wortlaut" : "Text_20_body", context),
            block.spans);
        break;
      case Block::Kind::Verbatim:
        Spans(TextParagraph(parent, "Wortlaut", context), block.spans);
        break;
      case Block::Kind::Code: {
        pugi::xml_node p = TextParagraph(parent, "Preformatted_20_Text", context);
        // One OdfText and one paragraph serve the whole block, so the paragraph spacing falls
        // around the code and not between its lines. Breaks stand only between lines: three lines
        // give two, and an empty line adds nothing but its break.
        OdfText out;
        bool first = true;
        for (std::string_view line : CodeLines(block)) {
          if (!first) out.LineBreak(p);
          first = false;
          out.Add(p, line);
        }
        break;
      }
      case Block::Kind::Quote: {
        // A quote has no element of its own. Its children go into the same parent and differ only
        // by the style TextParagraph() picks, so a quote within a quote looks like a single one.
        Context inner = context;
        ++inner.quoteDepth;
        AddBlocks(parent, block.children, inner);
        break;
      }
      case Block::Kind::List: {
        pugi::xml_node list = Element(parent, "text:list",
                                      {{"text:style-name", block.ordered ? "Nummern" : "Punkte"}});
        Context inner = context;
        inner.inList = true;
        for (std::size_t i = 0; i < block.items.size(); ++i) {
          pugi::xml_node item = Element(list, "text:list-item");
          // Only the first item carries the start value and the others count on from it: a start
          // of 5 gives 5, 6, 7. A start of 1 is what a new list has anyway.
          if (i == 0 && block.ordered && block.start != 1) {
            item.append_attribute("text:start-value").set_value(Num(block.start).c_str());
          }
          // An item without blocks still gets an empty paragraph, which carries its bullet or
          // number.
          if (block.items[i].empty()) TextParagraph(item, "Text_20_body", inner);
          AddBlocks(item, block.items[i], inner);
        }
        break;
      }
      case Block::Kind::Table:
        AddTable(parent, block);
        break;
      case Block::Kind::Heading: {
        const int level = HeadingStyleLevel(block.level);
        // Unlike a chapter's heading, this one gets no bookmark and no page break, as the entries
        // made by Contents() lead to chapters only.
        Spans(
            Element(parent, "text:h",
                    {{"text:style-name", HeadingStyle(level)}, {"text:outline-level", Num(level)}}),
            block.spans);
        break;
      }
      case Block::Kind::Rule:
        // An empty paragraph; the line seen is the bottom border of its style.
        Element(parent, "text:p", {{"text:style-name", "Horizontal_20_Line"}});
        break;
    }
  }

  void AddTable(pugi::xml_node parent, const Block& block) {
    // The longest row sets the width, and shorter rows are filled up with empty cells below. With
    // rows of 3 and 2 cells, the second gets a third, empty one. A table with no rows, or only
    // empty ones, is left out and uses up no number.
    std::size_t columns = 0;
    for (const auto& row : block.rows) columns = std::max(columns, row.size());
    if (columns == 0) return;
    // tables_ counts through the whole book, because table names must differ within a document.
    pugi::xml_node table =
        Element(parent, "table:table",
                {{"table:name", "Tabelle" + Num(++tables_)}, {"table:style-name", "Tabelle"}});
    Element(table, "table:table-column",
            {{"table:number-columns-repeated", Num(static_cast<long long>(columns))}});
    for (std::size_t r = 0; r < block.rows.size(); ++r) {
      const bool head = block.header && r == 0;
      // Rows inside table:table-header-rows are repeated by the word processor when the table runs
      // over a page. Only the first row can go there, so it comes before all body rows, as ODF
      // requires.
      pugi::xml_node rows = head ? Element(table, "table:table-header-rows") : table;
      pugi::xml_node row = Element(rows, "table:table-row");
      for (std::size_t c = 0; c < columns; ++c) {
        pugi::xml_node cell =
            Element(row, "table:table-cell",
                    {{"table:style-name", "Zelle"}, {"office:value-type", "string"}});
        // align may be shorter than the table is wide; columns beyond its end count as not given.
        // Both 'l' and 0 lead to the plain cell style, and header cells ignore the alignment.
        const char align = c < block.align.size() ? block.align[c] : 0;
        const char* style = head           ? "Table_20_Heading"
                            : align == 'c' ? "Zelle_center"
                            : align == 'r' ? "Zelle_end"
                                           : "Table_20_Contents";
        pugi::xml_node p = Element(cell, "text:p", {{"text:style-name", style}});
        // The paragraph is made even when the row has no such cell, so each cell holds one.
        if (c < block.rows[r].size()) Spans(p, block.rows[r][c]);
      }
    }
  }

  // Lists the package itself as "/" with the document's type, and then the XML parts that Finish()
  // packs. The mimetype entry and the manifest are not listed, as ODF asks for neither.
  static std::string Manifest() {
    pugi::xml_document doc;
    pugi::xml_node manifest =
        Element(doc, "manifest:manifest",
                {{"xmlns:manifest", "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"},
                 {"manifest:version", "1.3"}});
    Element(manifest, "manifest:file-entry",
            {{"manifest:full-path", "/"},
             {"manifest:version", "1.3"},
             {"manifest:media-type", kMimeType}});
    for (const char* part : {"content.xml", "styles.xml", "meta.xml"}) {
      Element(manifest, "manifest:file-entry",
              {{"manifest:full-path", part}, {"manifest:media-type", "text/xml"}});
    }
    return PartText(doc);
  }

  std::string Meta(std::time_t now) const {
    pugi::xml_document doc;
    pugi::xml_node meta = Element(Root(doc, "office:document-meta"), "office:meta");
    TextElement(meta, "meta:generator", "ZWEIGWERK");
    TextElement(meta, "dc:title", info_.title);
    // A book without an author has both fields left out instead of written empty.
    if (!info_.author.empty()) {
      TextElement(meta, "meta:initial-creator", info_.author);
      TextElement(meta, "dc:creator", info_.author);
    }
    TextElement(meta, "dc:language", info_.language);
    char stamp[32];
    // The Z at the end stands for UTC, so the time has to come from gmtime and not from local
    // time. The stamp takes 20 characters and fits the buffer with its ending zero.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
    TextElement(meta, "meta:creation-date", stamp);
    TextElement(meta, "dc:date", stamp);
    return PartText(doc);
  }

  BookInfo info_;
  AnonymousFile content_;
  Envelope envelope_;
  bool first_ = true;
  long long tables_ = 0;
};

}  // namespace

// The class is local to this file, so this function is how other code gets a writer; the caller
// owns it.
std::unique_ptr<BookWriter> MakeOdtWriter() {
  return std::make_unique<OdtWriter>();
}

}  // namespace book
