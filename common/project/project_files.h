// Project files: NAME.TRE (185-byte topic records in pre-order) and NAME.TIN
// (one signed 16-bit little-endian level per record), with one generation of
// backups NAME.TRB / NAME.TIB. The same format stores subtrees.
//
// A pathAndName is the directory prefix (empty or ending in "/" or "\")
// followed by the name; the extensions ".tre", ".tin", ".trb" and ".tib" are
// appended to it. The operations show no messages; after any of them the
// tree cursor stands somewhere in the tree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/project/tree_store.h"

constexpr std::size_t kMaxProjectName = 8;
// The deepest level NAME.TIN can hold (signed 16-bit levels).
constexpr int kMaxTopicLevel = 32767;

// A project or subtree name names files inside the project directory only:
// a bare file name (no "/" or "\", not "." or "..") without a NUL byte.
bool IsProjectName(std::string_view name);

// The topics of the open project; nil while no project exists. The
// project's tree is made by NewProjectTree and released by DropProjectTree.
extern TreeStore ProjectTree;

// Creates ProjectTree and sets projectName to name cut to 8 characters;
// false (ProjectTree nil) when the heap does not take the tree. A tree that
// existed before must have been dropped.
bool NewProjectTree(std::string& projectName, std::string_view name);
// Releases ProjectTree with every topic in it.
void DropProjectTree();
// Loads globalPath + projectName below the root of ProjectTree; on failure
// every topic already built is removed and the result is false.
[[nodiscard]] bool LoadProject(const std::string& globalPath, const std::string& projectName);
// Saves the topics of ProjectTree to globalPath + projectName; fails without
// touching a file when the project has no topic.
[[nodiscard]] bool SaveProject(const std::string& globalPath, const std::string& projectName);

// How many topics the heap takes now, as LoadTopics builds them: each its
// node with the whole record behind it, under the reserve rule. A project
// with more records cannot be loaded.
uint64_t TopicsThatFit();

// Reads pathAndName.tre / .tin and builds their topics below attach: level-1
// records become attach's children, before any children it had. After a
// load, whether it worked or not, the files' stamps are remembered (see
// ProjectFilesChanged): this program has seen what is there. False when the
// files could not be read whole or their topics did not fit.
[[nodiscard]] bool LoadTopics(TreeStore tree, std::string_view pathAndName, TreeNode* attach);
// Writes start, its later siblings and everything below them (levels from 1)
// to pathAndName.tre / .tin; the pair found there becomes .trb / .tib. The
// files change only when both new ones are complete: a failed save leaves
// every file as it was. A pair on disk that is not a whole project (one of
// the files missing, or they do not match) leaves the backups as they are.
// False when the files were not replaced.
[[nodiscard]] bool SaveTopics(TreeStore tree, std::string_view pathAndName, TreeNode* start);
// True when pathAndName.tre or .tin was loaded or saved by this program and
// has changed on disk since (another program wrote it).
bool ProjectFilesChanged(std::string_view pathAndName);
// True when pathAndName.tre or .tin is not as this program knows it: changed
// since it loaded, saved or remembered them, or there without this program
// having seen it (a project in a folder it never loaded from).
bool ProjectFilesNotAsKnown(std::string_view pathAndName);
// Remembers the stamps of pathAndName.tre / .tin as they are now (missing
// ones as missing), as a load does.
void RememberProjectFiles(std::string_view pathAndName);
// True when a file of the project is there under any letter case: NAME.TRE,
// NAME.TIN or one of their backups NAME.TRB / NAME.TIB.
bool ProjectFilesExist(std::string_view pathAndName);

// True when path is, under any spelling or link, the text a topic below
// root links (a bare name in directory, "" for the current one), or when
// projectPathAndName is given, its .tre or .tin file: a file an output of
// the project must never replace.
bool IsOwnFileOfProject(TreeNode* root, const std::string& directory, const std::string& path,
                        std::string_view projectPathAndName = {});

// LoadTopics from a record file and a level file of any names.
[[nodiscard]] bool LoadTopicFiles(TreeStore tree, std::string_view trePath,
                                  std::string_view tinPath, TreeNode* attach);
// The bytes SaveTopics writes for start and everything after and below it:
// the records into tre, the levels into tin. The cursor does not move.
void TopicFileBytes(const TreeNode* start, std::string& tre, std::string& tin);
// The same walk without the bytes: each topic's record (a data block
// shorter than a record is written padded with zero bytes) and its level,
// in the order of the files.
using TopicOfFile = std::function<void(std::string_view record, uint16_t level)>;
void ForEachTopicOfFile(const TreeNode* start, const TopicOfFile& visit);

// Program-start state: drops ProjectTree if one exists. For tests.
void ResetProjectFiles();
