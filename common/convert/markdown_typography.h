// German typography (common/convert/typography.h) over a parsed CommonMark
// document (libcmark): the text of paragraphs, headings, emphasis, links and
// image descriptions is converted; code spans, code blocks, raw HTML,
// links that show their own address and custom blocks (the preformatted
// tables of the exports) are left as they are.
#pragma once

struct cmark_node;

// Converts the text nodes below root in place, one converter per paragraph
// or heading. Adjacent text nodes are joined first, so that a run of
// hyphens or points split between them is seen whole.
void ApplyGermanTypography(cmark_node* root);
