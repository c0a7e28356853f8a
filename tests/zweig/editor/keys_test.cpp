// The tables of the editor's command keys.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "zweig/editor/editor_keys.h"

namespace {

// Checks the editor's command tables for duplicate keys, for the exact set of letters, for the
// commands allowed while a block is marked and for a function behind each entry. Letters turns a
// table into a string in table order, which the test compares with the expected letters.
std::string Letters(std::span<const EditorCommandKey> table, bool onlyWhileMarking) {
  std::string letters;
  for (const EditorCommandKey& command : table) {
    if (!onlyWhileMarking || command.whileMarking) letters += command.letter;
  }
  return letters;
}

// Each key has one command, and while a block is being marked exactly the
// movements (with Ctrl-Q for its movements) work.
TEST(EditorKeys, OneCommandPerKeyAndOnlyMovementsWhileMarking) {
  const struct {
    const char* name;
    std::span<const EditorCommandKey> table;
    std::string all, whileMarking;
  } tables[] = {
      {"control keys", ControlKeyCommands(), "ACDEFGHIKLMNOPQRSTVWXYZ", "ACDEFQRSWXZ"},
      {"Ctrl-Q", QuickCommands(), "ACDEFLNRSUWXYZ", "CDERSX"},
      {"Ctrl-K", BlockCommands(), "CRVWYDMQSX", ""},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(t.name);
    const std::string all = Letters(t.table, false);
    EXPECT_EQ(std::set<char>(all.begin(), all.end()).size(), all.size()) << "a key twice";
    EXPECT_EQ(std::set<char>(all.begin(), all.end()), std::set<char>(t.all.begin(), t.all.end()));
    // Unlike the set comparison above, this one depends on the table's order.
    EXPECT_EQ(Letters(t.table, true), t.whileMarking);
    for (const EditorCommandKey& command : t.table) EXPECT_NE(command.run, nullptr);
  }
}

// Control codes 1 to 26 become A to Z and small letters become capitals; everything else tried
// here gives 0, including 27, the first code past Ctrl-Z.
TEST(EditorKeys, CommandLetterOfControlCodesAndLetters) {
  const struct {
    uint8_t key;
    char letter;
  } cases[] = {{1, 'A'}, {26, 'Z'}, {'q', 'Q'}, {'Q', 'Q'}, {0, 0}, {27, 0}, {'1', 0}, {0x84, 0}};
  for (const auto& c : cases) EXPECT_EQ(CommandLetter(c.key), c.letter) << int{c.key};
}

}  // namespace
