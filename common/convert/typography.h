// German typography for the text of documents of today (UTF-8): straight
// double quotes become „ and “, single ones ‚ and ‘ (or the apostrophe ’
// inside and at the end of a word, and in front of a number or of the
// short forms 's, 'n, 'ne ...), a run of two hyphens an en dash –, of three
// an em dash —, three points an ellipsis …. Longer runs of hyphens or
// points (rules, leaders) stay as they are.
//
// It works on runs of text only: the caller hands it what is text and
// passes over code spans, code blocks and markup, telling the converter
// where something stood between the runs. Whether a quote opens or closes
// is told by what stands before it, so the runs of one paragraph go through
// one converter in their order.
#pragma once

#include <string>
#include <string_view>

class GermanTypography {
 public:
  // A new block (paragraph, heading, list item): nothing stands before the
  // next run, and no quote is open.
  void StartBlock();
  // Appends run (UTF-8 text without markup) to out with the typography.
  void AppendText(std::string& out, std::string_view run);
  // Something that is not converted stood in the text (a code span, an
  // image): the next character follows a word.
  void AfterWord();
  // A line break or blank that is no part of a run.
  void AfterSpace();

 private:
  enum class Before { Space, Open, Word };
  void Classify(std::string_view text);
  Before before_ = Before::Space;
  bool singleOpen_ = false;  // a ‚ waits for its ‘
  bool doubleOpen_ = false;  // a „ waits for its “
};

// One run standing alone (a block of its own).
std::string GermanTypographyOf(std::string_view run);
