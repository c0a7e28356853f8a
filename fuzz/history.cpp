// The history as it meets outside data: its note of the files it read
// (zweigwerk-stand in the history folder, which anything may have written),
// a project from random files, and the changes and tree view of stored
// bytes. Input: the chunks of the note, P.TIN, P.TRE and the linked texts
// (written under the records' file names in file order). The snapshot must
// hold every text as it is on disk whatever the note says, differ from the
// present in nothing, and leave every file of the project as it was; the
// changes between two texts are empty exactly when they are the same.
#include "common/versions/history.h"

#include <string>
#include <vector>

#include "common/host/files.h"
#include "common/versions/text_changes.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::StartSession();
  const auto chunks = fuzz::SplitChunks(data, size, 12);
  auto chunk = [&chunks](std::size_t i) { return fuzz::ChunkAt(chunks, i); };
  const std::string tin(chunk(1)), tre(chunk(2));
  fuzz::WriteFile("P.TIN", tin);
  fuzz::WriteFile("P.TRE", tre);
  const std::vector<std::string_view> texts(
      chunks.begin() + std::min<std::size_t>(3, chunks.size()), chunks.end());
  const auto written = fuzz::WriteLinkedTexts(tre, texts, {"P.TRE", "P.TIN"});
  InvalidateNameCache();

  const versions::ProjectPlace place{fuzz::ScratchFolder().string() + "/", "P"};
  versions::History history;
  versions::ProjectState state;
  if (versions::History::Open(place, true, history) == versions::HistoryStatus::Ok &&
      versions::StateOnDisk(place, state)) {
    fuzz::WriteFile("P.VERSIONEN/zweigwerk-stand", chunk(0));
    const versions::SnapshotResult r =
        history.Take(state, versions::SnapshotKind::Saved, "gespeichert");
    fuzz::Check(r.Holds(), "a snapshot of readable files failed");
    for (const auto& [name, text] : written) {
      std::string stored;
      const std::string host = ResolvePath(place.folder + name);
      const std::string hostName = host.substr(host.rfind('/') + 1);
      fuzz::Check(
          history.ReadFile(r.id, hostName, stored) == versions::HistoryStatus::Ok && stored == text,
          "the snapshot does not hold a text as it is");
    }
    std::vector<versions::FileDifference> diffs;
    fuzz::Check(
        history.Differences(r.id, state, diffs) == versions::HistoryStatus::Ok && diffs.empty(),
        "the snapshot just taken differs from the present");
  }
  fuzz::CheckTextsUnchanged(written);
  fuzz::Check(fuzz::ReadFile("P.TRE") == tre && fuzz::ReadFile("P.TIN") == tin,
              "the project's files changed");

  (void)versions::TreeAsText(tre, tin);
  const std::string a(chunk(3)), b(chunk(4));
  fuzz::Check(versions::TextChanges(a, b).empty() == (a == b),
              "changes found between equal texts, or none between different ones");
  fuzz::EndSession();
  return 0;
}
