#include "zweig/output/global_format.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/host/files.h"
#include "common/project/project_files.h"
#include "zweig/config/options.h"
#include "zweig/output/formatter.h"
#include "zweig/output/project_walk.h"

namespace {

// The record's 8-bit fields take the global values; values beyond 255 (only
// from a damaged zweig.opt) are held at 255 rather than wrapped.
uint8_t Byte(uint16_t value) {
  return static_cast<uint8_t>(std::min<uint16_t>(value, 255));
}

}  // namespace

void GlobalFormat(bool& stopped) {
  stopped = false;
  TreeNode* root = ProjectTree->root;
  if (root->firstChild == nullptr) return;
  ProgressWindow progress;
  WalkTopicRecords(root, [&](TopicRecord& topic) {
    const std::string fileName = TopicFileName(topic);
    if (fileName.empty() || topic.format != 1) return true;
    if (!IsBareFileName(fileName) || !FileExists(Options.globalPath + fileName)) return true;
    topic.width = Byte(Options.textWidth);
    topic.indent = Byte(Options.paragraphIndent);
    topic.alignment = Options.alignment.empty() ? 'L' : Options.alignment.front();
    progress.Show(fileName);
    FormatFile(Options.globalPath, fileName, topic.width, topic.indent, topic.alignment);
    if (KeyStopsWalk()) stopped = true;
    if (FormatFailed) stopped = true;
    return !stopped;
  });
}
