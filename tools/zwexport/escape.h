// CP437 text into the markup of documents of today (UTF-8), escaped so that
// the text comes out as written: every byte as the glyph the screen shows
// (see Cp437GlyphUtf8), every character the markup would read as markup
// escaped.
#pragma once

#include <string>
#include <string_view>

namespace zwexport {

// One line of a paragraph in CommonMark. Backslash escapes for \ ` * _ [ ]
// < & | ~ everywhere, and at the start of the line for # > - + = and the
// point or parenthesis after leading digits (list items, block quotes,
// headings, rules). A blank or tab at the start or end of the line, which
// the reader would drop or take as a line break or code, becomes a character
// reference (&#32; or &#9;).
void AppendMarkdownLine(std::string& out, std::string_view cp437);

// The text of an ATX heading: the escapes of a line, "#" escaped everywhere
// (a closing sequence); a blank or tab at the end as a character reference,
// and one at the start too unless a number stands before the text.
void AppendMarkdownHeading(std::string& out, std::string_view cp437, bool afterNumber);

// HTML text and attribute values: & < > " as entities.
void AppendHtmlText(std::string& out, std::string_view cp437);

// UTF-8 text (the glyphs already) as HTML text: & < > " as entities.
void AppendHtmlUtf8(std::string& out, std::string_view utf8);

// An XML attribute value: & < > " as entities, a tab as &#9;.
void AppendXmlAttribute(std::string& out, std::string_view cp437);
// The same for a value in UTF-8, line ends as &#10; and &#13;; characters
// XML cannot hold (the control characters but tab and the line ends) are
// left out.
void AppendXmlUtf8(std::string& out, std::string_view utf8);

}  // namespace zwexport
