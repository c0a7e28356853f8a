/*
 * Checks the conversion of ASCII quotes, apostrophes, dashes and dots to German typography at
 * three levels. A table runs whole strings through GermanTypographyOf, a second test feeds one
 * GermanTypography object piece by piece, and the last applies the conversion to a parsed cmark
 * tree and compares the rendered HTML. The outcome for a quote depends on what stands before it,
 * so the later tests put markup, code and line breaks between the pieces.
 */
#include "common/convert/typography.h"

#include <cmark.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/convert/markdown_typography.h"

namespace {

TEST(TypographyTest, QuotesDashesAndEllipsesOfGermanText) {
  // The e of "Grüße" is written \x65 because a plain e after \x9F would be read as another digit
  // of that hex escape.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Er sagte \"Ja\".", "Er sagte „Ja“."},
      {"\"Ja\", \"nein\" und (\"vielleicht\")", "„Ja“, „nein“ und („vielleicht“)"},
      {"'Zitat' im \"Zitat 'innen'\"", "‚Zitat‘ im „Zitat ‚innen‘“"},
      {"geht's, Hans' Buch, 's ist, 'ne Frage, '98", "geht’s, Hans’ Buch, ’s ist, ’ne Frage, ’98"},
      {"'Er geht's an', sagte sie", "‚Er geht’s an‘, sagte sie"},
      {"1914--1918, ein Satz --- und weiter", "1914–1918, ein Satz — und weiter"},
      {"Na ja... und?", "Na ja… und?"},
      {"\"Na ja...\"", "„Na ja…“"},
      {"Linie ---- und Punkte ..... bleiben, . und - auch",
       "Linie ---- und Punkte ..... bleiben, . und - auch"},
      {"„schon typografisch“ bleibt", "„schon typografisch“ bleibt"},
      {"Gr\xC3\xBC\xC3\x9F\x65\"", "Grüße“"},
      {"\xC2\xA0\"x\"", "\xC2\xA0„x“"},
      // A title quoted with its blanks: the quote behind a blank closes.
      {"das Men\xC3\xBC \" Funktionen \", dann \" Datei \".",
       "das Menü „ Funktionen “, dann „ Datei “."},
      {"zu \" \" oder \"\" leer", "zu „ “ oder „“ leer"},
      {"ein \" und \"zwei\"", "ein „ und „zwei“"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GermanTypographyOf(c.in), c.out) << c.in;
}

TEST(TypographyTest, RunsOfOneBlockShareWhatStandsBefore) {
  GermanTypography t;
  std::string out;
  t.StartBlock();
  t.AppendText(out, "\"");
  t.AppendText(out, "Wort");  // an emphasis between the quotes
  t.AppendText(out, "\" und ");
  // The last text ended in a blank, yet the quote after the code span must close: AfterWord
  // replaces the blank as what stands before.
  t.AfterWord();  // a code span
  t.AppendText(out, "\"");
  EXPECT_EQ(out, "„Wort“ und “");
  // Only the output is emptied; t keeps its state, so AfterSpace is what lets the next quote open.
  out.clear();
  t.AfterSpace();  // a line break
  t.AppendText(out, "\"x\"");
  EXPECT_EQ(out, "„x“");
}

// Parsing and rendering use CMARK_OPT_DEFAULT, without cmark's own smart punctuation, so
// typographic characters new in the HTML come from ApplyGermanTypography.
std::string RenderTypographic(const std::string& markdown) {
  cmark_node* doc = cmark_parse_document(markdown.data(), markdown.size(), CMARK_OPT_DEFAULT);
  ApplyGermanTypography(doc);
  char* html = cmark_render_html(doc, CMARK_OPT_DEFAULT);
  std::string out = html;
  // The caller owns cmark's rendered buffer; it is released only after out has copied it.
  free(html);
  cmark_node_free(doc);
  return out;
}

TEST(TypographyTest, MarkdownTextChangesButCodeAndMarkupStay) {
  EXPECT_EQ(
      RenderTypographic("\"*Betonung*\" -- mit `\"code\" -- ...` und [\"Link\"](a--b.html)\n"),
      "<p>„<em>Betonung</em>“ – mit <code>&quot;code&quot; -- ...</code> und "
      "<a href=\"a--b.html\">„Link“</a></p>\n");
  EXPECT_EQ(RenderTypographic("    \"Code\" -- ...\n\n```\n'x' ---\n```\n"),
            "<pre><code>&quot;Code&quot; -- ...\n</code></pre>\n"
            "<pre><code>'x' ---\n</code></pre>\n");
  // An address shown as the link's text stays as it is.
  EXPECT_EQ(RenderTypographic("\"<https://a.org/x--y...z>\" und <ab--c@d.org>\n"),
            "<p>„<a href=\"https://a.org/x--y...z\">https://a.org/x--y...z</a>“ und "
            "<a href=\"mailto:ab--c@d.org\">ab--c@d.org</a></p>\n");
  // Each paragraph starts afresh; escaped characters join their run.
  EXPECT_EQ(RenderTypographic("ein 'Satz\n\n\"neu\" a\\-\\-b\n"),
            "<p>ein ‚Satz</p>\n<p>„neu“ a–b</p>\n");
}

}  // namespace
