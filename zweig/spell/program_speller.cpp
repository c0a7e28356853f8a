/*
 * Keeps a single checker and refits its word sets before a check. PrepareSpeller compares names to
 * decide what is stale: another dictionary name loads anew, another project path drops the skipped
 * words. The project and heading sets are instead cleared and filled on each successful call, so
 * PrepareSpeller has to run before a text is checked.
 */
#include "zweig/spell/program_speller.h"

#include <memory>

#include "common/project/topic_record.h"
#include "common/project/topic_walk.h"
#include "zweig/spell/project_words.h"
#include "zweig/spell/spell_words.h"

namespace {

std::unique_ptr<SpellChecker> speller;
std::string checkedProject;  // whose skipped words the speller holds

void TakeHeadingWords(SpellChecker& checker, TreeStore tree) {
  WordSet& words = checker.HeadingWords();
  // Cleared ahead of the null test, so that a setup without a tree leaves no heading words of an
  // earlier project.
  words.Clear();
  if (tree == nullptr || tree->root == nullptr) return;
  WalkTopicNodes(tree->root, [&](TreeNode* node) {
    const std::string heading = TopicHeading(AsTopic(node->data));
    ForEachLineWord(heading, [&](const LineWord& w) { words.Add(WordText(heading, w)); });
    return true;
  });
}

}  // namespace

SpellChecker& ProgramSpeller() {
  if (speller == nullptr) speller = std::make_unique<SpellChecker>();
  return *speller;
}

DictionaryLoad PrepareSpeller(const SpellerSetup& setup) {
  SpellChecker& checker = ProgramSpeller();
  if (!checker.Loaded() || checker.Name() != setup.dictionary) {
    const DictionaryLoad load = checker.Load(setup.dictionary);
    // Leaves before any set is touched: the checker keeps its earlier dictionary and words.
    if (load != DictionaryLoad::Loaded) return load;
  }
  if (checkedProject != setup.pathAndName) {
    checker.SkippedWords().Clear();
    checkedProject = setup.pathAndName;
  }
  WordSet& projectWords = checker.ProjectWords();
  projectWords.Clear();
  for (const std::string& word : ReadProjectWords(setup.pathAndName).words) {
    projectWords.Add(word);
  }
  TakeHeadingWords(checker, setup.tree);
  checker.headingsCount = setup.headingWordsKnown;
  return DictionaryLoad::Loaded;
}

bool AddToProjectWords(std::string_view pathAndName, std::string_view word) {
  ProgramSpeller().ProjectWords().Add(word);
  return AddProjectWord(pathAndName, word);
}

void ResetProgramSpeller() {
  // References handed out by ProgramSpeller() dangle from here on; its next call makes a new
  // checker.
  speller.reset();
  checkedProject.clear();
}
