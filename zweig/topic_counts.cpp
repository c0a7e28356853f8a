/*
 * Builds the lines of the count window and shows them. TopicCountLines counts anew at each call:
 * the project's total in any case, and for a topic also its own text and its subtree, while the
 * root line gets the project's row alone. ShowTopicCounts adds the writing targets and the key
 * line, and the key that closes the box decides whether the targets' form opens.
 */
#include "zweig/topic_counts.h"

#include <utility>

#include "common/project/project_files.h"
#include "common/project/word_count.h"
#include "common/ui/info_box.h"
#include "zweig/config/options.h"
#include "zweig/writing_targets.h"

namespace {

// Widest text of the window: the table's width.
constexpr std::size_t kWindowText = 34;

std::string FileNote(const TopicRecord& topic, TextState state) {
  switch (state) {
    case TextState::NoFile:
      return "Der Begriff hat keine Datei.";
    case TextState::Missing:
      return "Datei " + TopicFileName(topic) + " fehlt.";
    case TextState::Counted:
      break;
  }
  return "Datei: " + TopicFileName(topic);
}

}  // namespace

std::vector<std::string> TopicCountLines(const TreeLine& line) {
  std::vector<std::string> lines;
  // Without a project or a node the result is empty, not a table of zeros.
  if (ProjectTree == nullptr || line.node == nullptr) return lines;
  const std::string& directory = Options.globalPath;
  TextTotals project;
  CountSubtreeTexts(ProjectTree->root, false, directory, project);

  if (IsRootLine(line)) {
    lines.push_back(CutTo(Options.projectName, kWindowText));
    lines.emplace_back();
    for (std::string& row : CountTableLines({{"Projekt", project.count}})) {
      lines.push_back(std::move(row));
    }
    if (project.missing > 0) {
      lines.emplace_back();
      lines.push_back("Fehlende Dateien: " + std::to_string(project.missing));
    }
    return lines;
  }

  // The record is used only past the root's branch, which has already returned.
  const TopicRecord& topic = *line.record;
  TextCount own;
  const TextState state = CountTopicText(topic, directory, own);
  TextTotals subtree;
  CountSubtreeTexts(line.node, true, directory, subtree);
  lines.push_back(CutTo(TopicHeading(topic), kWindowText));
  lines.emplace_back();
  for (std::string& row : CountTableLines(
           {{"Begriff", own}, {"Teilbaum", subtree.count}, {"Projekt", project.count}})) {
    lines.push_back(std::move(row));
  }
  lines.emplace_back();
  lines.push_back(FileNote(topic, state));
  // The subtree is part of the project, so the project's number decides alone; the line can read 0
  // for the subtree and 2 for the project.
  if (project.missing > 0) {
    lines.push_back("Fehlende Dateien: " + std::to_string(subtree.missing) + " im Teilbaum, " +
                    std::to_string(project.missing) + " im Projekt");
  }
  return lines;
}

void ShowTopicCounts() {
  TreeLine line;
  if (!SelectedTreeLine(line)) return;
  std::vector<std::string> lines = TopicCountLines(line);
  const std::vector<std::string> targets = TargetLines(CurrentWritingProgress());
  lines.emplace_back();
  lines.insert(lines.end(), targets.begin(), targets.end());
  // The blank line parts the targets from the key line; without targets the one added above is
  // enough.
  if (!targets.empty()) lines.emplace_back();
  lines.push_back(kTargetsKeyLine);
  const KeyCode key = InfoBox(kCountsTitle, lines, Colors.form);
  if (key == 'Z' || key == 'z') EditWritingTargets();
}
