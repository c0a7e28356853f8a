#include "zweig/output/global_format.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/host/file_replace.h"
#include "common/host/files.h"
#include "common/project/project_files.h"
#include "common/project/text_kind.h"
#include "zweig/config/options.h"
#include "zweig/output/formatter.h"
#include "zweig/output/markdown_formatter.h"
#include "zweig/output/project_walk.h"

namespace {

// The record's 8-bit fields take the global values; values beyond 255 (only
// from a damaged zweig.opt) are held at 255 rather than wrapped.
uint8_t Byte(uint16_t value) {
  return static_cast<uint8_t>(std::min<uint16_t>(value, 255));
}

}  // namespace

// The new texts are put in place in groups (ReplacementBatch), each group
// synced to the disk at once. When a group fails part way, the walk stops
// there as it would have stopped at that text: the texts before it are
// formatted, those behind it keep their contents and their records get
// back the values they had.
bool GlobalFormat() {
  TreeNode* root = ProjectTree->root;
  if (root->firstChild == nullptr) return true;
  // Markdown texts keep their blocks; a kind that cannot be read formats
  // nothing rather than take them for plain texts.
  const TextKindFile kind = ReadTextKindFile(Options.globalPath + Options.projectName);
  if (!kind.readable) return false;
  struct Pending {
    TopicRecord* topic;
    uint8_t width, indent;
    char alignment;
  };
  std::vector<Pending> pending;  // the records of the texts in the batch
  ReplacementBatch batch;
  auto commit = [&] {
    const std::size_t renamed = batch.Commit();
    const bool ok = renamed == pending.size();
    // The record of the text that failed keeps the new values, as when
    // formatting it failed.
    for (std::size_t i = renamed + 1; i < pending.size(); ++i) {
      pending[i].topic->width = pending[i].width;
      pending[i].topic->indent = pending[i].indent;
      pending[i].topic->alignment = pending[i].alignment;
    }
    pending.clear();
    return ok;
  };
  bool stopped = false;
  ProgressWindow progress;
  WalkTopicRecords(root, [&](TopicRecord& topic) {
    const std::string fileName = TopicFileName(topic);
    if (fileName.empty() || topic.format != 1) return true;
    if (!IsBareFileName(fileName) || !FileExists(Options.globalPath + fileName)) return true;
    // A text linked twice is read again only once its first new version
    // is in place.
    if (batch.Holds(Options.globalPath + fileName) && !commit()) {
      stopped = true;
      return false;
    }
    const Pending old{&topic, topic.width, topic.indent, topic.alignment};
    topic.width = Byte(Options.textWidth);
    topic.indent = Byte(Options.paragraphIndent);
    topic.alignment = Options.alignment.empty() ? 'L' : Options.alignment.front();
    progress.Show(fileName);
    const bool formatted = FormatTextFile(kind.kind, Options.globalPath, fileName, topic.width,
                                          topic.indent, topic.alignment, &batch);
    if (formatted) {
      pending.push_back(old);
      if (batch.Full() && !commit()) stopped = true;
    }
    if (KeyStopsWalk()) stopped = true;
    if (!formatted) stopped = true;
    return !stopped;
  });
  if (!commit()) stopped = true;
  return !stopped;
}
