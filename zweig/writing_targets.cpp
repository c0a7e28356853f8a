/*
 * Counts the words of the open project and measures them against a target for the project and one
 * for the day. Targets and the day's starting count live in a small side file of "Name=Wert"
 * lines; a target missing there comes from Extras. CurrentWritingProgress reads that file, counts,
 * and starts a new day when the stored date is not today. TargetStatusForms and TargetLines then
 * turn its result into text, while EditWritingTargets changes the targets. Two caches last for the
 * whole run: the counts of texts by path, and the day's start.
 */
#include "zweig/writing_targets.h"

#include <ctime>
#include <map>

#include "common/host/cp437.h"
#include "common/host/file_stamp.h"
#include "common/host/files.h"
#include "common/project/project_files.h"
#include "common/project/side_files.h"
#include "common/project/topic_record.h"
#include "common/project/topic_walk.h"
#include "common/project/word_count.h"
#include "common/ui/dialogs.h"
#include "common/ui/forms.h"
#include "common/ui/strings.h"
#include "zweig/config/extra_settings.h"
#include "zweig/config/options.h"

namespace {

constexpr std::size_t kMaxLines = 64;
constexpr std::size_t kMaxLineLength = 255;
constexpr char kHeader[] = "; ZWEIGWERK: Schreibziele dieses Projektes";
constexpr char kProjectKey[] = "Projektziel";
constexpr char kDayKey[] = "Tagesziel";
constexpr char kTodayKey[] = "Heute";
// Also the most that the eight-character input fields of EditWritingTargets can hold, and it fits
// the uint32_t targets.
constexpr uint32_t kMostTarget = 99999999;  // eight digits
constexpr std::size_t kBarWidth = 24;
constexpr char kWords[] = " W\x94rtern";

std::string todayForTests;

// What was counted of each text: its stamp then and its count.
struct CountedText {
  FileStamp stamp;
  TextCount count;
};
// Keyed by the full path, so entries of another project opened earlier do no harm and can serve
// again.
std::map<std::string, CountedText> countedTexts;

// The day's start as this run took it: a file that cannot keep it (one that
// cannot be read whole, a folder that cannot be written) does not make each
// count start the day again.
struct DayStart {
  // Path and day together say what words belongs to; when either differs, StartTheDay replaces the
  // whole record.
  std::string pathAndName;
  std::string day;
  uint64_t words = 0;
};
DayStart dayStartOfRun;

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The name of a "Name=Wert" line in capitals, and its value; false for a
// line without "=".
bool SplitLine(std::string_view line, std::string& name, std::string_view& value) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  name = Cp437UpperCase(Trimmed(line.substr(0, eq)));
  // value points into line, so it must not be used once that line is changed or gone.
  value = Trimmed(line.substr(eq + 1));
  return true;
}

// Decimal digits, points between them allowed (1.500); false for anything
// else or a number above eight digits.
bool ParseCount(std::string_view text, uint64_t& n, uint64_t most) {
  n = 0;
  bool digit = false;
  for (char c : text) {
    // Points are skipped wherever they stand after the first digit: "1.500" gives 1500 and "1.5"
    // gives 15, while ".5" fails.
    if (c == '.' && digit) continue;
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
    if (n > most) return false;
    digit = true;
  }
  // Without a digit the result is false, which is how an emptied input field comes to mean "no
  // target".
  return digit;
}

// Checks the shape only, not whether the month or day exists. That is enough here, because the day
// is only compared for equality with Today().
bool ValidDay(std::string_view day) {
  if (day.size() != 10 || day[4] != '-' || day[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (day[i] < '0' || day[i] > '9') return false;
  }
  return true;
}

// Expects name in capitals, as SplitLine gives it. A value that cannot be parsed changes nothing,
// so its has-flag stays false and the default applies. When a name occurs twice, the later valid
// line wins. A target of 0 counts as given and so overrides the default.
void ReadValue(TargetFile& file, const std::string& name, std::string_view value) {
  uint64_t n = 0;
  if (name == Cp437UpperCase(kProjectKey) && ParseCount(value, n, kMostTarget)) {
    file.projectTarget = static_cast<uint32_t>(n);
    file.hasProjectTarget = true;
  } else if (name == Cp437UpperCase(kDayKey) && ParseCount(value, n, kMostTarget)) {
    file.dayTarget = static_cast<uint32_t>(n);
    file.hasDayTarget = true;
  } else if (name == Cp437UpperCase(kTodayKey)) {
    const std::size_t blank = value.find(' ');
    const std::string_view day = value.substr(0, blank);
    // "Heute=2027-01-04 12000" gives that day and a start of 12000. The test for npos has to come
    // first, since blank + 1 would otherwise wrap round to 0.
    if (blank != std::string_view::npos && ValidDay(day) &&
        ParseCount(Trimmed(value.substr(blank + 1)), n, UINT64_MAX / 10)) {
      file.day = std::string(day);
      file.dayStart = n;
    }
  }
}

std::string ValueLine(const char* key, const TargetFile& file) {
  const std::string name = key;
  if (name == kProjectKey) return name + "=" + std::to_string(file.projectTarget);
  if (name == kDayKey) return name + "=" + std::to_string(file.dayTarget);
  return name + "=" + file.day + " " + std::to_string(file.dayStart);
}

// The words of the project's texts; a text whose stamp is as at its last
// count is not read again.
uint64_t ProjectWords() {
  uint64_t words = 0;
  if (ProjectTree == nullptr) return 0;
  const std::string& directory = Options.globalPath;
  WalkTopicNodes(ProjectTree->root, [&](TreeNode* node) {
    const TopicRecord& topic = AsTopic(node->data);
    const std::string name = TopicFileName(topic);
    // Topics without a text file, or whose name is more than a bare file name, add nothing;
    // returning true goes on with the walk.
    if (name.empty() || !IsBareFileName(name)) return true;
    const std::string path = directory + name;
    const FileStamp stamp = StampOf(path);
    if (!stamp.exists) return true;
    auto found = countedTexts.find(path);
    if (found == countedTexts.end() || !(found->second.stamp == stamp)) {
      TextCount count;
      // A text that cannot be counted is kept as 0 words under its stamp, so it is not tried again
      // until the file changes.
      if (CountTopicText(topic, directory, count) != TextState::Counted) count = TextCount{};
      found = countedTexts.insert_or_assign(path, CountedText{stamp, count}).first;
    }
    // Added for each topic, so a text that two topics share counts twice.
    words += found->second.count.words;
    return true;
  });
  return words;
}

std::string PathAndName() {
  return Options.globalPath + Options.projectName;
}

// A file without today's start gets the one this run took, or else words
// (the first count of the day).
void StartTheDay(TargetFile& file, const std::string& today, uint64_t words) {
  const std::string pathAndName = PathAndName();
  // words is used only for the first call of a project and day. If that call had 12000 and the
  // file could not be written, a later call with 12300 still gets 12000 as the start, and today's
  // count is 300.
  if (dayStartOfRun.pathAndName != pathAndName || dayStartOfRun.day != today) {
    dayStartOfRun = DayStart{pathAndName, today, words};
  }
  file.day = today;
  file.dayStart = dayStartOfRun.words;
}

std::string Percent(uint64_t done, uint64_t target) {
  // Whole percent, rounded down and not capped at 100, unlike the bar it follows.
  const uint64_t percent = target == 0 ? 0 : done * 100 / target;
  std::string text = std::to_string(percent) + " %";
  // Filled on the left to five characters, the length of "100 %", so the figures line up under
  // each other.
  return std::string(text.size() < 5 ? 5 - text.size() : 0, ' ') + text;
}

}  // namespace

std::string TargetFilePath(std::string_view pathAndName) {
  return SideFilePath(pathAndName, "zwz");
}

TargetFile ReadTargetFile(std::string_view pathAndName) {
  SideFileLines read = ReadSideFileLines(TargetFilePath(pathAndName), kMaxLines, kMaxLineLength);
  TargetFile file;
  file.readable = read.readable;
  file.lines = std::move(read.lines);
  for (const std::string& line : file.lines) {
    std::string name;
    std::string_view value;
    if (SplitLine(line, name, value)) ReadValue(file, name, value);
  }
  return file;
}

bool WriteTargetFile(std::string_view pathAndName, const TargetFile& file) {
  // The lines of a file that could not be read properly may be incomplete, and writing them back
  // would lose the rest.
  if (!file.readable) return false;
  std::vector<std::string> lines = file.lines;
  if (lines.empty()) lines.push_back(kHeader);
  const char* keys[] = {kProjectKey, kDayKey, kTodayKey};
  const bool wanted[] = {file.hasProjectTarget, file.hasDayTarget, !file.day.empty()};
  // A value the file does not hold (or holds in a form not understood)
  // leaves its lines as they are.
  for (std::size_t k = 0; k < 3; ++k) {
    if (!wanted[k]) continue;
    bool written = false;
    // Each line with this name gets the new value, not just the first. ReadValue lets the last one
    // win, so an old duplicate left behind would bring the old value back.
    for (std::string& line : lines) {
      std::string name;
      std::string_view value;
      if (SplitLine(line, name, value) && name == Cp437UpperCase(keys[k])) {
        line = ValueLine(keys[k], file);
        written = true;
      }
    }
    if (!written) lines.push_back(ValueLine(keys[k], file));
  }
  // ReadTargetFile reads with the same limit, so a file already holding 64 lines is refused when a
  // value needs a new line.
  if (lines.size() > kMaxLines) return false;
  return WriteSideFileLines(TargetFilePath(pathAndName), lines);
}

WritingProgress CurrentWritingProgress() {
  WritingProgress progress;
  if (ProjectTree == nullptr) return progress;
  TargetFile file = ReadTargetFile(PathAndName());
  // The flag decides, not the number: a stored 0 switches the target off for this project even
  // when Extras sets one.
  progress.projectTarget = file.hasProjectTarget ? file.projectTarget : Extras.projectTarget;
  progress.dayTarget = file.hasDayTarget ? file.dayTarget : Extras.dayTarget;
  // Leaves before the count, so that without a target no text file has to be read.
  if (!progress.Any()) return progress;
  progress.projectWords = ProjectWords();
  const std::string today = Today();
  if (file.day != today) {
    // The first count of a day is its start; kept, so that a restart
    // later in the day goes on from it.
    StartTheDay(file, today, progress.projectWords);
    (void)WriteTargetFile(PathAndName(), file);
  }
  // When more was deleted than written the result is 0; the unsigned subtraction would otherwise
  // wrap to a huge number. With a start of 12000, a count of 12300 gives 300 and one of 11800
  // gives 0.
  progress.todayWords =
      progress.projectWords > file.dayStart ? progress.projectWords - file.dayStart : 0;
  return progress;
}

// The same figures from the longest wording to the shortest, so a caller can take one that fits
// its space. The day's target goes before the project's, and without either the result is empty.
std::vector<std::string> TargetStatusForms(const WritingProgress& progress) {
  if (progress.dayTarget != 0) {
    const std::string done = GroupedNumber(progress.todayWords);
    const std::string target = GroupedNumber(progress.dayTarget);
    return {"heute " + done + " von " + target + kWords, "heute " + done + "/" + target,
            done + "/" + target};
  }
  if (progress.projectTarget != 0) {
    const std::string done = GroupedNumber(progress.projectWords);
    const std::string target = GroupedNumber(progress.projectTarget);
    return {"Projekt " + done + " von " + target + kWords, done + " von " + target,
            done + "/" + target};
  }
  return {};
}

std::string ProgressBar(uint64_t done, uint64_t target, std::size_t width) {
  // 1500 of 2000 at width 24 fills 18 cells and leaves 6 light. The cap at width keeps the second
  // length from going below zero once the target is passed.
  std::size_t filled = target == 0 ? 0 : static_cast<std::size_t>(std::min<uint64_t>(
                                             width, done * width / target));
  return std::string(filled, '\xDB') + std::string(width - filled, '\xB0');
}

std::vector<std::string> TargetLines(const WritingProgress& progress) {
  std::vector<std::string> lines;
  if (progress.projectTarget != 0) {
    lines.push_back("Projekt " + GroupedNumber(progress.projectWords) + " von " +
                    GroupedNumber(progress.projectTarget) + kWords);
    lines.push_back(ProgressBar(progress.projectWords, progress.projectTarget, kBarWidth) +
                    Percent(progress.projectWords, progress.projectTarget));
  }
  if (progress.dayTarget != 0) {
    lines.push_back("heute " + GroupedNumber(progress.todayWords) + " von " +
                    GroupedNumber(progress.dayTarget) + kWords);
    lines.push_back(ProgressBar(progress.todayWords, progress.dayTarget, kBarWidth) +
                    Percent(progress.todayWords, progress.dayTarget));
  }
  return lines;
}

void EditWritingTargets() {
  if (ProjectTree == nullptr) return;
  TargetFile file = ReadTargetFile(PathAndName());
  const uint32_t projectBefore = file.hasProjectTarget ? file.projectTarget : Extras.projectTarget;
  const uint32_t dayBefore = file.hasDayTarget ? file.dayTarget : Extras.dayTarget;
  // No target is shown as an empty field, which the parsing below turns back into 0.
  std::string project = projectBefore != 0 ? std::to_string(projectBefore) : std::string();
  std::string day = dayBefore != 0 ? std::to_string(dayBefore) : std::string();

  Form form;
  form.width = 46;
  form.height = 9;
  form.attr = Colors.form;
  form.title = " Schreibziele ";
  form.fieldAttr = Colors.inputField;
  form.labels = {
      {2, 2, "Ziel des Projekts"},
      {35, 2, "W\x94rter"},
      {2, 4, "Ziel f\x81r jeden Tag"},
      {35, 4, "W\x94rter"},
      {2, 5, "(0 oder leer: kein Ziel)"},
      {9, 7, "<Return> <Down> <Up> <ESC>"},
  };
  form.fields = {LineField(25, 2, 8, 8, DigitChars(), project),
                 LineField(25, 4, 8, 8, DigitChars(), day)};
  RunForm(form);

  uint64_t n = 0;
  const uint32_t projectTarget = ParseCount(project, n, kMostTarget) ? static_cast<uint32_t>(n) : 0;
  const uint32_t dayTarget = ParseCount(day, n, kMostTarget) ? static_cast<uint32_t>(n) : 0;
  // Compared with the values in force, defaults included. Closing the form unchanged therefore
  // writes nothing, and defaults from Extras are not copied into the project's file.
  if (projectTarget == projectBefore && dayTarget == dayBefore) return;
  file.projectTarget = projectTarget;
  file.dayTarget = dayTarget;
  // Changing one target stores both, so from then on neither follows Extras for this project.
  file.hasProjectTarget = file.hasDayTarget = true;
  // A day counts from the moment it has a target.
  const std::string today = Today();
  // The texts are counted only when the file has no start for today; changing a target later in
  // the day keeps the words already written.
  if (file.day != today) StartTheDay(file, today, ProjectWords());
  if (!WriteTargetFile(PathAndName(), file)) {
    MessageBox("Die Schreibziele konnten nicht gespeichert werden", Colors.message);
  }
}

std::string Today() {
  // A day set by SetTodayForTests stands in for the clock until it is cleared.
  if (!todayForTests.empty()) return todayForTests;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Local time, so the day changes at the user's midnight. The ten characters written have the
  // shape ValidDay asks for when the file is read again.
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

void SetTodayForTests(std::string day) {
  todayForTests = std::move(day);
}

// Forgets the cached counts, the day's start and the test day, as at program start; the files on
// disk stay as they are.
void ResetWritingTargets() {
  countedTexts.clear();
  dayStartOfRun = DayStart{};
  todayForTests.clear();
}
