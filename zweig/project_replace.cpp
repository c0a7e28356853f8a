/*
 * Replaces the searched term across the open project, starting from the hits of the last search. A
 * run first gathers the places in texts and headings, then asks about them, and only then takes a
 * snapshot and changes anything. Texts are rewritten as files in batches, while headings change
 * only in the tree in memory, so the caller has to learn of them through headingsChanged_. What a
 * run changed is held in last_ for one step back: texts return from the snapshot, headings from
 * their remembered wording. Both directions end with a new search, because the old hits' lines and
 * columns no longer fit.
 */
#include "zweig/project_replace.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <sys/stat.h>

#include "common/host/crt.h"
#include "common/host/file_replace.h"
#include "common/host/file_stamp.h"
#include "common/host/files.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"
#include "common/project/topic_walk.h"
#include "common/ui/dialogs.h"
#include "common/ui/forms.h"
#include "common/ui/string_list.h"
#include "common/ui/strings.h"
#include "common/ui/window.h"
#include "zweig/config/options.h"
#include "zweig/main_loop.h"
#include "zweig/output/global_search.h"
#include "zweig/output/hit_list.h"
#include "zweig/output/project_walk.h"
#include "zweig/output/text_replace.h"
#include "zweig/output/text_search.h"
#include "zweig/project_history.h"

namespace {

constexpr std::size_t kMostReplacement = 60;
constexpr uint8_t kPromptWidth = 40;
// A text read whole for its replacement: larger ones are left as they are.
constexpr std::size_t kMostTextBytes = 256u * 1024u * 1024u;
constexpr uint8_t kQuestionWidth = 78;
constexpr std::size_t kContextWidth = 74;
constexpr char kHeadingsQuestionStart[] = "Auch in ";
constexpr char kHeadingsQuestionEnd[] = " ersetzen (J/N)?";
constexpr char kChangedQuestion[] = " wurde anderswo ge\x84ndert! Trotzdem ersetzen (J/N)?";
// The umlauts are single CP437 bytes. The literal is split behind \x81 because the following "b"
// is a hex digit and would otherwise be read as part of the escape; the same goes for the "c" in
// the texts below.
constexpr char kFailedMessage[] =
    "Ersetzen konnte nicht beendet werden; die \x81"
    "brigen Texte sind wie vorher";
constexpr char kTakeBackQuestion[] = "Das letzte Ersetzen zur\x81"
                                     "cknehmen (J/N)?";
constexpr char kTakenBackMessage[] = "Das Ersetzen ist zur\x81"
                                     "ckgenommen";
constexpr char kTakeBackFailedMessage[] = "Zur\x81"
                                          "cknehmen hat nicht geklappt";

// One byte is one column on the screen here, so the question's size gives the width of its box.
bool Ask(std::string_view question) {
  return AskWarning(question, static_cast<int>(question.size()) + 4);
}

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// One place the user is asked about: a hit in a text, or an occurrence in
// a heading.
struct Place {
  std::string fileName;  // empty: a heading
  // Stays null for a hit in a text.
  TreeNode* topic = nullptr;
  // The column counts from 1 in both cases; the line is 0 for a heading.
  TextPlace at;
  std::string line;  // the line (or heading) as it stands
};

// Built from the current search options, so the replacement looks for what the search looked for.
// Upper-casing must keep the length: the size of this term is also used to skip the occurrence in
// the text as it is really written.
ReplaceTerm SearchedTerm() {
  ReplaceTerm term;
  term.term = Options.searchTerm;
  term.ignoreCase = Options.ignoreCase != 0;
  term.wholeWords = Options.wholeWords != 0;
  if (term.ignoreCase) UpperCaseGerman(term.term);
  return term;
}

// The whole file, at most kMostTextBytes; false when it cannot be read so.
bool ReadText(const std::string& path, std::string& bytes) {
  struct stat st{};
  const int fd = OpenFdRead(path, st);
  if (fd < 0) return false;
  bytes.clear();
  // The size is checked before reading and again while reading, since the file can grow in
  // between. After a failure bytes may hold a part of the text, so callers must go by the result.
  bool ok = static_cast<std::size_t>(st.st_size) <= kMostTextBytes;
  char buffer[65536];
  while (ok) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > kMostTextBytes) ok = false;
  }
  close(fd);
  return ok;
}

// The question about one place: where it is, the line around it with the
// term in the highlight colour, "Ersetzen (J/N/Alle/Esc)?". The key: J, N,
// A or Esc.
char AskPlace(const Place& place, std::size_t termLength) {
  WindowHandle w = OpenWindow(0, 19, kQuestionWidth, 5, Colors.message, " Ersetzen ");
  // Without a window the answer counts as Esc: the questions end, and the places accepted so far
  // still stand.
  if (w == nullptr) return 27;
  ClrScr();
  GotoXY(2, 1);
  if (place.fileName.empty()) {
    CrtWrite("\x9A"
             "berschrift:");
  } else {
    CrtWrite(place.fileName + ", Zeile " + std::to_string(place.at.line) + ":");
  }
  const std::size_t column = place.at.column;
  // The first column shown, chosen so that a far hit stands near the middle. Column 50 gives from
  // = 50 - 37 = 13 and at = 37; column 20 gives from = 1 and at = 19.
  const std::size_t from = column > kContextWidth / 2 ? column - kContextWidth / 2 : 1;
  // The std::min keeps substr from throwing when the line is shorter than the hit's column, as
  // with the empty line of a text that could not be read.
  const std::string shown = PadRight(
      std::string_view(place.line).substr(std::min(from - 1, place.line.size())), kContextWidth);
  GotoXY(2, 2);
  CrtWrite(shown);
  const std::size_t at = column - from;  // 0-based within shown
  if (at < kContextWidth) {
    const uint8_t highlight = Colors.treeSelected;
    // The same spot as GotoXY(2, 2), but as a screen position: WindMin holds the window's corner
    // counted from 0, the column in the low byte and the row in the high one.
    const int x0 = (WindMin & 0xFF) + 2;
    const int y0 = (WindMin >> 8) + 2;
    WriteAt(x0 + static_cast<int>(at), y0,
            highlight, std::string_view(shown).substr(at, std::min(termLength, kContextWidth - at)));
  }
  GotoXY(2, 3);
  CrtWrite(kReplaceQuestion);
  for (;;) {
    const KeyCode key = ReadKeyCode();
    if (key == KeyEsc) return 27;
    const char c = UpperChar(static_cast<char>(key & 0xFF));
    // Codes from 0x100 on are special keys; without the first test one whose low byte happens to
    // be a letter would answer the question.
    if (key < 0x100 && (c == 'J' || c == 'N' || c == 'A')) return c;
  }
}

// The hits with their lines as they stand in their texts now (the hit list
// holds each line as searched, perhaps in capitals and cut). A text is read
// once for all its hits, which the list holds together: read again for each
// hit, a text of many hits took minutes before the first question.
std::vector<Place> HitPlaces(StringList* hits) {
  std::vector<Place> places;
  // Needed because readName starts empty and could not otherwise be told from a hit with an empty
  // name.
  bool anyRead = false;
  std::string readName;  // the text whose pieces are held
  std::string bytes;
  std::vector<TextPiece> pieces;
  for (bool more = ListFirst(hits); more; more = ListNext(hits)) {
    HitEntry hit;
    ListCopyCurrent(hits, hit);
    Place place;
    place.fileName = hit.fileName.Str();
    place.at = {hit.lineNumber, hit.column};
    if (!anyRead || place.fileName != readName) {
      anyRead = true;
      readName = place.fileName;
      // Cleared before reading, so that a text that cannot be read does not show the lines of the
      // one before it.
      pieces.clear();
      std::size_t end = 0;
      if (ReadText(Options.globalPath + readName, bytes)) pieces = TextPieces(bytes, end);
    }
    // A line number beyond the text, which may have become shorter since the search, leaves the
    // line empty; the place is kept all the same.
    if (hit.lineNumber >= 1 && hit.lineNumber <= pieces.size()) {
      const TextPiece& piece = pieces[hit.lineNumber - 1];
      place.line = bytes.substr(piece.start, piece.length);
    }
    places.push_back(std::move(place));
  }
  return places;
}

// A heading with several occurrences yields one place for each, next to each other; Replace relies
// on this when it counts headings.
std::vector<Place> HeadingPlaces(const ReplaceTerm& term) {
  std::vector<Place> places;
  if (ProjectTree == nullptr) return places;
  WalkTopicNodes(ProjectTree->root, [&](TreeNode* node) {
    const std::string heading = TopicHeading(AsTopic(node->data));
    for (std::size_t column : TermColumns(heading, term)) {
      Place place;
      place.topic = node;
      place.at = {0, static_cast<uint32_t>(column)};
      place.line = heading;
      places.push_back(std::move(place));
    }
    return true;
  });
  return places;
}

}  // namespace

// Texts without places, refused, unreadable or without a remaining occurrence are passed over and
// the run goes on. Only a failure to write ends it.
TextReplaceResult ReplaceInTexts(const std::vector<std::string>& texts,
                                 const std::map<std::string, std::vector<TextPlace>>& places,
                                 const ReplaceTerm& term, std::string_view replacement) {
  TextReplaceResult result;
  ProgressWindow progress;
  ReplacementBatch batch;
  std::vector<std::string> pending;  // in the batch, in its order
  std::vector<std::size_t> pendingCounts;
  auto commit = [&] {
    // The number renamed is taken as a count from the front of pending, so names and counts must
    // be in the order of the batch. With three pending and two renamed, the first two are reported
    // and failed is set.
    const std::size_t renamed = batch.Commit();
    for (std::size_t i = 0; i < renamed; ++i) {
      // Our own writing would otherwise look like another program's change the next time.
      RememberStamp(Options.globalPath + pending[i]);
      result.texts.push_back(pending[i]);
      result.replaced += pendingCounts[i];
    }
    if (renamed < pending.size()) result.failed = true;
    pending.clear();
    pendingCounts.clear();
  };
  for (const std::string& name : texts) {
    if (result.failed) break;
    const auto found = places.find(name);
    if (found == places.end()) continue;
    const std::string path = Options.globalPath + name;
    progress.Show(name);
    // A text another program changed since the search read it is not
    // written over unasked.
    if (ChangedSinceRemembered(path) && !Ask(name + kChangedQuestion)) continue;
    std::string bytes;
    if (!ReadText(path, bytes)) continue;
    std::size_t count = 0;
    const std::string changed = ReplaceAtPlaces(bytes, found->second, term, replacement, count);
    // The term no longer stands at these places: the file is not rewritten and does not appear in
    // the result.
    if (count == 0) continue;
    FileReplacement file;
    if (!file.Begin(path) || !file.Write(changed) || !batch.Add(file)) {
      // The texts already in the batch are complete, so they are still put in place before the run
      // stops.
      commit();
      result.failed = true;
      break;
    }
    pending.push_back(name);
    pendingCounts.push_back(count);
    if (batch.Full()) commit();
  }
  // The last batch, seldom full. After a failed write pending is already empty.
  if (!pending.empty()) commit();
  return result;
}

// The first number covers texts and headings together. (2, 0, 1) gives "2 Ersetzungen in 1
// Überschrift"; (0, 0, 0) still names the texts: "0 Ersetzungen in 0 Texten".
std::string ReplaceSummary(std::size_t replaced, std::size_t texts, std::size_t headings) {
  std::string s = Plural(replaced, "Ersetzung", "Ersetzungen");
  if (texts > 0 || headings == 0) s += " in " + Plural(texts, "Text", "Texten");
  if (headings > 0) {
    s += texts > 0 ? " und " : " in ";
    s += Plural(headings,
                "\x9A"
                "berschrift",
                "\x9A"
                "berschriften");
  }
  return s;
}

std::vector<std::string> ProjectReplace::KeyHint() {
  return {"Enter zur Stelle", "E Ersetzen", "Z zur\x81"
                                            "cknehmen"};
}

// False hands the key back to the caller, also for E on an empty list and for Z when there is
// nothing to take back.
bool ProjectReplace::OnKey(KeyCode key, StringList* hits) {
  const char c = key < 0x100 ? UpperChar(static_cast<char>(key)) : 0;
  if (c == KeyReplaceHits && !ListEmpty(hits)) {
    Replace(hits);
    return true;
  }
  if (c == KeyTakeBackReplace && done_) {
    TakeBack(hits);
    return true;
  }
  return false;
}

void ProjectReplace::SearchAgain(StringList* hits) {
  ListClear(hits);
  if (ProjectTree != nullptr) (void)SearchProjectTexts(hits, ProjectTree->root);
}

void ProjectReplace::Replace(StringList* hits) {
  std::string replacement;
  KeyCode key = 0;
  PromptLine(kReplacePrompt, replacement, 0, 0, kPromptWidth, kMostReplacement, Colors.dialog,
             Colors.inputField, key);
  // Only Esc gives up. An empty replacement is accepted and removes the term where the user
  // agrees.
  if (key == KeyEsc) return;
  const ReplaceTerm term = SearchedTerm();
  std::vector<Place> places = HitPlaces(hits);
  const std::vector<Place> inHeadings = HeadingPlaces(term);
  if (!inHeadings.empty()) {
    std::size_t headings = 0;
    const TreeNode* last = nullptr;
    for (const Place& p : inHeadings) {
      // Occurrences in one heading are neighbours, so comparing with the previous topic counts
      // each heading once.
      if (p.topic != last) ++headings;
      last = p.topic;
    }
    const std::string question = kHeadingsQuestionStart +
                                 Plural(headings,
                                        "\x9A"
                                        "berschrift",
                                        "\x9A"
                                        "berschriften") +
                                 kHeadingsQuestionEnd;
    // The last time places may grow: accepted points into it from here on.
    if (Ask(question)) places.insert(places.end(), inHeadings.begin(), inHeadings.end());
  }

  // The questions first: nothing changes before the snapshot of the texts
  // that will.
  std::vector<const Place*> accepted;
  bool all = false;
  for (const Place& place : places) {
    const char answer = all ? 'J' : AskPlace(place, term.term.size());
    // Esc ends the questions but keeps the places already accepted.
    if (answer == 27) break;
    if (answer == 'A') all = true;
    if (answer == 'J' || answer == 'A') accepted.push_back(&place);
  }
  if (accepted.empty()) return;

  std::vector<std::string> texts;
  std::map<std::string, std::vector<TextPlace>> byText;
  std::map<TreeNode*, std::vector<std::size_t>> byHeading;
  for (const Place* p : accepted) {
    if (p->fileName.empty()) {
      byHeading[p->topic].push_back(p->at.column);
      continue;
    }
    auto& list = byText[p->fileName];
    // The first place of a text adds its name, so texts has each name once and in the order of the
    // hits, which the map, sorted by name, would lose.
    if (list.empty()) texts.push_back(p->fileName);
    list.push_back(p->at);
  }
  // With headings alone no file changes, so no snapshot is needed and an Ok result stands in for
  // it.
  const versions::SnapshotResult snapshot =
      texts.empty() ? versions::SnapshotResult{versions::HistoryStatus::Ok, {}, {}}
                    : SnapshotBeforeCommand(kBeforeReplace, &texts);
  if (!MayGoOnAfter(snapshot)) return;

  ReplaceRun run;
  // An empty id tells TakeBack that the texts cannot be restored.
  run.snapshot = snapshot.Holds() ? snapshot.id : std::string();
  const TextReplaceResult written = ReplaceInTexts(texts, byText, term, replacement);
  run.texts = written.texts;
  run.replaced = written.replaced;
  const bool failed = written.failed;

  std::size_t headingsChanged = 0;
  for (auto& [node, columns] : byHeading) {
    const std::string heading = TopicHeading(AsTopic(node->data));
    std::string changed;
    std::size_t copied = 0;
    std::size_t count = 0;
    // The heading is rebuilt from left to right, with copied as the end of what is already taken
    // over, so the columns must ascend.
    std::sort(columns.begin(), columns.end());
    for (std::size_t column : columns) {
      // Skips an occurrence that overlaps the one just replaced: for "aa" in "aaa", column 1 sets
      // copied to 2, and column 2 (offset 1) is passed over.
      if (column - 1 < copied || !TermStandsAt(heading, column, term)) continue;
      changed.append(heading, copied, column - 1 - copied);
      changed.append(replacement);
      // For "Der Hund" with "Hund" at column 5, "Der " is copied, the replacement follows, and
      // copied becomes 4 + 4 = 8, the end of the heading.
      copied = column - 1 + term.term.size();
      ++count;
    }
    if (count == 0) continue;
    changed.append(heading, copied);
    // The old wording must be kept before it is overwritten. The node is held by pointer, so this
    // record is good only as long as the tree's nodes live.
    run.headings.emplace_back(node, heading);
    SetTopicHeading(AsTopic(node->data), changed);
    run.replaced += count;
    ++headingsChanged;
  }
  if (headingsChanged > 0) headingsChanged_ = true;

  if (failed) MessageBox(kFailedMessage, Colors.message);
  MessageBox(ReplaceSummary(run.replaced, run.texts.size(), headingsChanged), Colors.message);
  // A run that changed nothing leaves the previous one available for taking back.
  if (!run.texts.empty() || !run.headings.empty()) {
    last_ = std::move(run);
    done_ = true;
  }
  SearchAgain(hits);
}

void ProjectReplace::TakeBack(StringList* hits) {
  if (!Ask(kTakeBackQuestion)) return;
  bool ok = true;
  if (!last_.texts.empty()) {
    if (last_.snapshot.empty()) {
      ok = false;
    } else {
      const versions::RestoreResult r = RestoreTextsOf(last_.snapshot, last_.texts);
      ok = r.Done();
      // As after replacing, the restored files' new stamps are remembered so they do not count as
      // changed elsewhere.
      if (ok) {
        for (const std::string& name : last_.texts) RememberStamp(Options.globalPath + name);
      }
    }
  }
  // Headings are put back even when the texts could not be. This also changes the tree, hence the
  // flag.
  for (const auto& [node, heading] : last_.headings) {
    SetTopicHeading(AsTopic(node->data), heading);
    headingsChanged_ = true;
  }
  MessageBox(ok ? kTakenBackMessage : kTakeBackFailedMessage, Colors.message);
  // After a failure the run is kept, so Z can be tried again; setting the headings a second time
  // gives the same wording.
  if (ok) {
    last_ = ReplaceRun{};
    done_ = false;
  }
  SearchAgain(hits);
}
