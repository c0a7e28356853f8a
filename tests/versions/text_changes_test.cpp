// The changes window's lines: a last line that only gained its line end
// (a text written on below it) is no change of that line.
#include "common/versions/text_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace versions;

namespace {

// The lines taken out and put in, as "-TEXT" and "+TEXT".
std::vector<std::string> Changed(const std::string& before, const std::string& after) {
  std::vector<std::string> out;
  for (const ChangeLine& l : TextChanges(before, after)) {
    if (l.kind == ChangeLine::TakenOut || l.kind == ChangeLine::PutIn) {
      out.push_back(std::string(1, static_cast<char>(l.kind)) + l.text);
    }
  }
  return out;
}

TEST(TextChanges, LinesAreComparedWithoutTheLastLineEnd) {
  struct Case {
    const char* what;
    std::string before, after;
    std::vector<std::string> changed;
  };
  const Case cases[] = {
      {"a line written below the last", "Eins\r\nZwei", "Eins\r\nZwei\r\nDrei", {"+Drei"}},
      {"the last line taken away", "Eins\r\nZwei\r\n", "Eins", {"-Zwei"}},
      {"the last line changed, gaining its end",
       "Eins\r\nZwei",
       "Eins\r\nZwo\r\n",
       {"-Zwei", "+Zwo"}},
      {"only the line end", "Eins\r\nZwei", "Eins\r\nZwei\r\n", {"-Zwei", "+Zwei"}},
      {"a new text", "", "Eins\r\n", {"+Eins"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Changed(c.before, c.after), c.changed);
  }
}

}  // namespace
