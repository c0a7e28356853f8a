#include "common/project/folder_projects.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/host/cp437.h"
#include "common/host/dos_search.h"
#include "common/host/files.h"
#include "common/host/record_file.h"
#include "common/project/project_files.h"
#include "common/project/topic_record.h"

namespace {

constexpr std::string_view kRecordExtension = ".TRE";

// The project name of a folder entry NAME.TRE, upper case; empty when NAME
// cannot be the name of a project.
std::string ProjectNameOf(std::string_view entry) {
  const std::string_view base = entry.substr(0, entry.size() - kRecordExtension.size());
  if (base.empty() || base.size() > kMaxProjectName || base.find('.') != std::string_view::npos ||
      !IsProjectName(base)) {
    return {};
  }
  return Cp437UpperCase(base);
}

// The linked name of a record in upper case, without a copy of the record's
// field: a name of at most 12 characters.
std::string_view FoldedFileName(const TopicRecord& record, char (&folded)[kMaxFileName]) {
  const std::size_t length = std::min<std::size_t>(record.fileName[0], kMaxFileName);
  for (std::size_t i = 0; i < length; ++i) {
    folded[i] = Cp437Upper(static_cast<char>(record.fileName[1 + i]));
  }
  return {folded, length};
}

// Reads the pair trePath / tinPath as the project reader does and adds
// project to the entries of the names of wanted that its topics link. Stops
// as soon as each of them was found once.
void CollectLinks(const std::string& trePath, const std::string& tinPath,
                  const std::string& project, const std::set<std::string>& wanted,
                  ProjectsByText& found) {
  RecordFile tre, tin;
  if (!tre.OpenRead(trePath, kTopicRecordSize) || !tin.OpenRead(tinPath, 2)) return;
  std::set<std::string, std::less<>> missing(wanted.begin(), wanted.end());
  std::bitset<kMaxFileName + 1> lengths;  // of the names missing: most records need no lookup
  for (const std::string& name : wanted) {
    if (name.size() <= kMaxFileName) lengths.set(name.size());
  }
  TopicRecord record;
  uint8_t level[2];
  char folded[kMaxFileName];
  while (!missing.empty() && tin.Read(level) && tre.Read(&record)) {
    if ((level[1] & 0x80) != 0) break;  // a negative level ends the project
    if (!lengths.test(std::min<std::size_t>(record.fileName[0], kMaxFileName))) continue;
    const auto it = missing.find(FoldedFileName(record, folded));
    if (it == missing.end()) continue;
    found[*it].push_back(project);
    missing.erase(it);
  }
}

}  // namespace

ProjectsByText OtherProjectsLinking(const std::string& folder, const std::string& ownTrePath,
                                    const std::set<std::string>& texts) {
  ProjectsByText found;
  if (texts.empty()) return found;
  // Looked up once: a name not found may cost a read of its folder.
  const bool ownExists = PathExists(ownTrePath);
  SearchRec rec;
  const std::string pattern = folder + "*" + std::string(kRecordExtension);
  for (int status = FindFirst(pattern, 0, rec); status == kDosOk; status = FindNext(rec)) {
    const std::string project = ProjectNameOf(rec.name);
    if (project.empty()) continue;
    const std::string trePath = folder + rec.name;
    if (ownExists && SameFile(trePath, ownTrePath)) continue;
    const std::string base = trePath.substr(0, trePath.size() - kRecordExtension.size());
    CollectLinks(trePath, base + ".TIN", project, texts, found);
  }
  // Names that differ only in case are one project name.
  for (auto& [text, projects] : found) {
    std::sort(projects.begin(), projects.end());
    projects.erase(std::unique(projects.begin(), projects.end()), projects.end());
  }
  return found;
}

std::string OtherProjectsPhrase(const std::vector<std::string>& projects, std::size_t named) {
  if (projects.empty()) return {};
  if (projects.size() == 1 || projects.size() > named) {
    std::string phrase = "zum Projekt " + projects.front();
    if (projects.size() > 1) phrase += " und " + std::to_string(projects.size() - 1) + " weiteren";
    return phrase;
  }
  std::string phrase = "zu den Projekten " + projects.front();
  for (std::size_t i = 1; i + 1 < projects.size(); ++i) phrase += ", " + projects[i];
  return phrase + " und " + projects.back();
}
