// The tree view's functions that change the tree or a topic's record:
// insert (E), delete (L), move (V) and the parameter form (P), plus the two
// offers about the file a topic was linked to before. Each works on the
// selected line of TreeLines and ends by rebuilding the display.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr char kRootNoChapterMessage[] =
    "Von der Wurzel aus l\x84\xE1t sich kein Kapitel einf\x81gen";
inline constexpr char kRootNoDeleteMessage[] = "Die Wurzel l\x84\xE1t sich nicht l\x94schen";
inline constexpr char kRootNoParametersMessage[] =
    "An der Wurzel lassen sich keine Parameter einstellen";
inline constexpr char kMoveIntoItselfMessage[] = "In sich selbst verschieben ist nicht m\x94glich";
inline constexpr char kInsertNoMemoryMessage[] = "Der verf\x81gbare Speicher reicht nicht mehr aus";
inline constexpr char kFileExistsMessage[] = "Es existiert schon eine Datei mit diesem Namen";
// A linked file must be a bare name in the project directory.
inline constexpr char kInvalidFileNameMessage[] = "Unzul\x84ssiger Datei-Name";
// A name typed in the parameter form that is no 8.3 name is refused (never
// cut into another name).
inline constexpr char kNotDosNameMessage[] =
    "Datei-Namen haben h\x94"
    "chstens 8 Zeichen, einen Punkt und 3 Zeichen";

// Where a topic goes: after the chosen one, as its first child, or nowhere.
enum class ChapterAnswer { Cancel, Chapter, SubChapter };
// The " Einfügen " question for a topic; refuses a chapter next to the root.
ChapterAnswer AskChapterQuestion(bool chosenIsRoot);

void InsertTopic();
void DeleteTopic();
void MoveTopic();
void EditTopicParameters();

// Asks whether the file globalPath + oldName is to be deleted, and deletes it.
void OfferDeleteLinkedFile(const std::string& oldName);
// Asks whether the file globalPath + oldName is to get the name newName, and
// renames it unless a file of the new name exists.
void OfferRenameLinkedFile(const std::string& oldName, const std::string& newName);

// The warning shown in a " Warnung " window when a topic is linked to a
// name that other projects of the project directory link as well.
std::string SharedTextWarning(const std::string& name, const std::vector<std::string>& projects);

// The range rules of the parameter form.
uint16_t CheckedWidth(uint16_t width);                     // 20-254, else 65
uint16_t CheckedIndent(uint16_t indent, uint16_t width);   // at most width / 2, else 0
std::string CheckedAlignment(std::string_view alignment);  // L, R, C or B, else L
