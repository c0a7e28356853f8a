// Replace across the project, from the global search's hit list: E asks
// "Ersetzen durch:", then (when headings hold the term too) whether they
// are replaced as well, then steps through the hits with a question each
// (J replaces, N leaves it, A replaces this and every one after it, Esc
// ends the questions; the places said yes to so far are replaced). Before
// the first change a snapshot of every text that changes is taken in the
// project's history, so that Z in the list takes the whole replacement
// back. A text that another program changed since the search read it is
// asked about; every text is replaced as a whole through the replace path,
// so it is either as it was or as replaced. The number of replacements is
// shown at the end, and the hit list is searched again.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/ui/keyboard.h"
#include "common/versions/history.h"
#include "zweig/output/text_replace.h"

struct StringList;
struct TreeNode;

inline constexpr KeyCode KeyReplaceHits = 'E';
inline constexpr KeyCode KeyTakeBackReplace = 'Z';

inline constexpr char kReplacePrompt[] = "Ersetzen durch:";
inline constexpr char kReplaceQuestion[] = "Ersetzen (J/N/Alle/Esc)?";
inline constexpr char kBeforeReplace[] = "vor Ersetzen";

// What one replacement changed, so that it can be taken back.
struct ReplaceRun {
  std::string snapshot;                // the history's snapshot of the texts before
  std::vector<std::string> texts;      // the texts changed (linked names)
  std::vector<std::pair<TreeNode*, std::string>> headings;  // headings changed, as they were
  std::size_t replaced = 0;            // places replaced
};

// Replaces the term at the places of each text named (linked names in the
// project's folder, in this order), each text read whole and replaced as a
// whole through the replace path, in groups that are synced together. A
// text that another program changed since the search read it is asked
// about first (N leaves it). At the first text that cannot be written the
// run stops: every text is as it was or as replaced, never in between.
struct TextReplaceResult {
  std::vector<std::string> texts;  // replaced, in order
  std::size_t replaced = 0;        // places replaced in them
  bool failed = false;             // a text could not be written; the rest was left
};
TextReplaceResult ReplaceInTexts(const std::vector<std::string>& texts,
                                 const std::map<std::string, std::vector<TextPlace>>& places,
                                 const ReplaceTerm& term, std::string_view replacement);

// The message at the end: "12 Ersetzungen in 3 Texten" ("und 1 Überschrift").
std::string ReplaceSummary(std::size_t replaced, std::size_t texts, std::size_t headings);

// The keys E and Z of the hit list for the open project; headingsChanged
// tells the caller that the tree changed (the project is then not saved).
class ProjectReplace {
 public:
  bool OnKey(KeyCode key, StringList* hits);
  bool HeadingsChanged() const { return headingsChanged_; }
  // The names of the keys for the status line's key hint.
  static std::vector<std::string> KeyHint();

 private:
  void Replace(StringList* hits);
  void TakeBack(StringList* hits);
  void SearchAgain(StringList* hits);

  ReplaceRun last_;
  bool done_ = false;
  bool headingsChanged_ = false;
};
