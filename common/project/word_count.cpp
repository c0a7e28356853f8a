/*
 * Counts the words and characters of texts linked from topics and lays the results out as table
 * lines. A walk over the nodes passes each topic on to have its file read line by line, and the
 * outcome is tallied as counted or missing. Counts and totals are added to and not reset, so the
 * caller sets their starting values.
 */
#include "common/project/word_count.h"

#include <algorithm>
#include <cstdio>

#include "common/host/files.h"
#include "common/host/text_file.h"

namespace {

// A text line is printed in pieces of at most this many characters.
constexpr std::size_t kPrintedLine = 255;
constexpr std::size_t kLabelWidth = 10;
constexpr std::size_t kNumberWidth = 12;

bool IsWordGap(char c) {
  return c == ' ' || c == '\t';
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

void AddTopic(const TreeNode* node, std::string_view directory, TextTotals& totals) {
  // The root has no data, and a shorter block must not be read as a TopicRecord.
  if (node->data == nullptr || node->size < sizeof(TopicRecord)) return;
  switch (
      CountTopicText(*reinterpret_cast<const TopicRecord*>(node->data), directory, totals.count)) {
    case TextState::Counted:
      ++totals.texts;
      break;
    case TextState::Missing:
      ++totals.missing;
      break;
    case TextState::NoFile:
      break;
  }
}

}  // namespace

void CountLine(std::string_view line, TextCount& count) {
  count.characters += line.size();
  bool inWord = false;
  for (char c : line) {
    const bool gap = IsWordGap(c);
    // A word counts at its first byte: "ab  cd" gives 2 words and 6 characters. Each call starts
    // outside a word, so one split over two pieces counts in both.
    if (!gap && !inWord) ++count.words;
    inWord = !gap;
  }
}

TextState CountTopicText(const TopicRecord& topic, std::string_view directory, TextCount& count) {
  const std::string name = TopicFileName(topic);
  if (name.empty()) return TextState::NoFile;
  if (!IsBareFileName(name)) return TextState::Missing;
  // Nothing is put between the two, so directory must end with its separator.
  const std::string path = std::string(directory) + name;
  TextReader reader;
  if (!FileExists(path) || !reader.Open(path)) return TextState::Missing;
  // Counted apart first, so that a read error halfway leaves the caller's count unchanged.
  TextCount text;
  std::string line;
  while (reader.ReadLine(line, kPrintedLine)) CountLine(line, text);
  const bool failed = reader.Error();
  reader.Close();
  if (failed) return TextState::Missing;
  count += text;
  return TextState::Counted;
}

void CountSubtreeTexts(const TreeNode* top, bool withTop, std::string_view directory,
                       TextTotals& totals) {
  if (top == nullptr) return;
  if (withTop) AddTopic(top, directory, totals);
  std::vector<const TreeNode*> pending;
  if (top->firstChild != nullptr) pending.push_back(top->firstChild);
  while (!pending.empty()) {
    const TreeNode* node = pending.back();
    pending.pop_back();
    AddTopic(node, directory, totals);
    // The sibling is pushed before the child, so the child is popped first and the walk stays in
    // pre-order.
    if (node->next != nullptr) pending.push_back(node->next);
    if (node->firstChild != nullptr) pending.push_back(node->firstChild);
  }
}

std::string GroupedNumber(uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A point goes where a multiple of three digits is left: in 1234567 before the 2 (six left)
    // and the 5 (three left). The test for i > 0 keeps 123456 from starting with a point.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

std::vector<std::string> CountTableLines(
    const std::vector<std::pair<std::string, TextCount>>& rows) {
  std::vector<std::string> lines;
  lines.push_back(std::string(kLabelWidth, ' ') + RightAligned("W\x94rter", kNumberWidth) +
                  RightAligned("Zeichen", kNumberWidth));
  for (const auto& [label, count] : rows) {
    std::string line = label;
    // A label longer than the column is kept whole and pushes its numbers to the right; without
    // max, resize would cut it.
    line.resize(std::max(kLabelWidth, label.size()), ' ');
    line += RightAligned(GroupedNumber(count.words), kNumberWidth);
    line += RightAligned(GroupedNumber(count.characters), kNumberWidth);
    lines.push_back(std::move(line));
  }
  return lines;
}
