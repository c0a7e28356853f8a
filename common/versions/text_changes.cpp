#include "common/versions/text_changes.h"

#include <cstring>
#include <string_view>

#include "common/project/topic_record.h"
#include "common/versions/git_handles.h"

namespace versions {

namespace {

struct Collect {
  std::vector<ChangeLine>* out;
};

int OnHunk(const git_diff_delta*, const git_diff_hunk* hunk, void* payload) {
  auto& c = *static_cast<Collect*>(payload);
  ChangeLine run;
  run.kind = ChangeLine::Run;
  run.oldLine = hunk->old_start;
  run.newLine = hunk->new_start;
  c.out->push_back(run);
  return 0;
}

int OnLine(const git_diff_delta*, const git_diff_hunk*, const git_diff_line* line, void* payload) {
  auto& c = *static_cast<Collect*>(payload);
  ChangeLine l;
  switch (line->origin) {
    case GIT_DIFF_LINE_CONTEXT:
      l.kind = ChangeLine::Same;
      break;
    case GIT_DIFF_LINE_DELETION:
      l.kind = ChangeLine::TakenOut;
      break;
    case GIT_DIFF_LINE_ADDITION:
      l.kind = ChangeLine::PutIn;
      break;
    default:
      return 0;  // the notes about a missing last line end
  }
  l.oldLine = line->old_lineno > 0 ? line->old_lineno : 0;
  l.newLine = line->new_lineno > 0 ? line->new_lineno : 0;
  std::size_t n = line->content_len;
  while (n > 0 && (line->content[n - 1] == '\n' || line->content[n - 1] == '\r')) --n;
  l.text.assign(line->content, n);
  c.out->push_back(std::move(l));
  return 0;
}

// The text with a line end after its last line, as its other lines end
// (CR LF, or LF for a text of LF lines).
std::string WithFinalLineEnd(const std::string& text) {
  if (text.empty() || text.back() == '\n') return text;
  const std::size_t lf = text.find('\n');
  const bool crlf = lf == std::string::npos || (lf > 0 && text[lf - 1] == '\r');
  return text + (crlf ? "\r\n" : "\n");
}

}  // namespace

std::vector<ChangeLine> TextChanges(const std::string& before, const std::string& after) {
  StartGit();
  std::vector<ChangeLine> out;
  if (before == after) return out;
  // Lines are compared without their ends: a last line that only gained or
  // lost its line end (text written below it, or a formatted text) is the
  // same line. Where that is all that differs, the ends are shown.
  std::string a = WithFinalLineEnd(before), b = WithFinalLineEnd(after);
  if (a == b) {
    a = before;
    b = after;
  }
  git_diff_options opts = GIT_DIFF_OPTIONS_INIT;
  opts.context_lines = 3;
  opts.flags = GIT_DIFF_FORCE_TEXT;
  Collect c{&out};
  git_diff_buffers(a.data(), a.size(), nullptr, b.data(), b.size(), nullptr, &opts, nullptr,
                   nullptr, OnHunk, OnLine, &c);
  return out;
}

std::string TreeAsText(const std::string& tre, const std::string& tin) {
  std::string out;
  for (std::size_t i = 0; (i + 1) * kTopicRecordSize <= tre.size(); ++i) {
    TopicRecord record;
    std::memcpy(&record, tre.data() + i * kTopicRecordSize, kTopicRecordSize);
    int level = 1;
    if (2 * i + 1 < tin.size()) {
      level = static_cast<int16_t>(static_cast<uint8_t>(tin[2 * i]) |
                                   static_cast<uint8_t>(tin[2 * i + 1]) << 8);
    }
    if (level < 1) level = 1;
    if (level > 40) level = 40;
    out.append(static_cast<std::size_t>(2 * (level - 1)), ' ');
    out += TopicHeading(record);
    const std::string file = TopicFileName(record);
    if (!file.empty()) out += " [" + file + "]";
    out += "\n";
  }
  return out;
}

}  // namespace versions
