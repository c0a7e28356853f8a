/*
 * Finds a free file name for a topic's text from its heading and links it, silently for new topics
 * or after a question for existing ones. NewTextName gathers the names in use, lets the picker
 * propose and rejects proposals that other projects link.
 */
#include "zweig/topic_names.h"

#include <set>
#include <vector>

#include "common/host/crt.h"
#include "common/host/dos_search.h"
#include "common/host/files.h"
#include "common/project/folder_projects.h"
#include "common/project/project_files.h"
#include "common/project/text_names.h"
#include "common/project/tree_store.h"
#include "common/ui/keyboard.h"
#include "common/ui/strings.h"
#include "common/ui/window.h"
#include "zweig/config/extra_settings.h"
#include "zweig/config/options.h"

namespace {

// Names another project's tree links are passed over one by one; a folder
// with more projects linking such names than this is not looked through
// further.
constexpr int kMostSharedNames = 100;

// Siblings are taken in the loop and children by recursion, so the call depth follows the tree's
// depth and not its number of topics. A node without data adds no name, but its children are still
// visited.
void CollectLinkedNames(const TreeNode* node, std::vector<std::string>& names) {
  for (; node != nullptr; node = node->next) {
    if (node->data != nullptr) {
      const std::string name = TopicFileName(*reinterpret_cast<const TopicRecord*>(node->data));
      if (!name.empty()) names.push_back(name);
    }
    CollectLinkedNames(node->firstChild, names);
  }
}

}  // namespace

std::string LinkNewTextQuestion(std::string_view name) {
  return "Den Begriff mit der neuen Datei " + std::string(name) + " verbinden (J/N)?";
}

std::string NewTextName(std::string_view heading) {
  const std::string& folder = Options.globalPath;
  std::vector<std::string> taken = FolderEntryNames(folder);
  // A linked file need not exist yet, so the folder's entries alone would not show that its name
  // is taken.
  if (ProjectTree != nullptr) CollectLinkedNames(ProjectTree->root->firstChild, taken);
  FileNamePicker picker(taken);
  // Names this project's own tree, so that it does not count as another project.
  const std::string ownTre = folder + Options.projectName + ".TRE";
  for (int tries = 0; tries < kMostSharedNames; ++tries) {
    const std::string name = picker.Pick(heading);
    if (name.empty()) return {};
    if (OtherProjectsLinking(folder, ownTre, {name}).empty()) return name;
  }
  return {};
}

void NameNewTopicText(TopicRecord& record) {
  if (!Extras.namesFromHeadings) return;
  // When no name is free, this sets an empty one and the topic stays without a file.
  SetTopicFileName(record, NewTextName(TopicHeading(record)));
}

NameOffer OfferNewTextName(TopicRecord& record) {
  if (!Extras.namesFromHeadings) return NameOffer::NotOffered;
  const std::string name = NewTextName(TopicHeading(record));
  if (name.empty()) return NameOffer::NotOffered;
  const std::string question = LinkNewTextQuestion(name);
  KeyCode key = 0;
  {
    WindowHandle w = OpenWindow(0, 0, static_cast<uint8_t>(question.size() + 4), 3, Colors.message,
                                kLinkNewTextTitle);
    ClrScr();
    GotoXY(2, 1);
    CrtWrite(question);
    key = ReadKeyCode();
  }
  // The range is tested before the cast to char: a key code of 0x14A would otherwise be cut to
  // 0x4A, which is "J". Any key but J declines.
  if (key >= 0x100 || UpperChar(static_cast<char>(key)) != 'J') return NameOffer::Declined;
  SetTopicFileName(record, name);
  return NameOffer::Linked;
}
