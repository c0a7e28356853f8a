#include "common/project/text_names.h"

#include <gtest/gtest.h>

namespace {

TEST(TextNames, EightThreeNamesAreTold) {
  struct Case {
    const char* name;
    bool dos;
  };
  const Case cases[] = {
      {"KAP1.TXT", true},       {"KAPITEL1.TXT", true},  {"README", true},    {"A.B", true},
      {"KAPITEL12.TXT", false}, {"EINLEITUNG.T", false}, {"KAP.TEXT", false}, {"A.B.C", false},
      {".TXT", false},          {"KAP.", false},         {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDosFileName(c.name), c.dos) << c.name;
}

// A leftover recovery copy (its text gone) holds its text's name: a new
// text of that name would be offered the old copy.
TEST(TextNames, ARecoveryCopyHoldsItsTextsName) {
  FileNamePicker picker({"kapitel.txt.~zw", "ANHANG.TXT.~ZI", ".~ZW"});
  EXPECT_TRUE(picker.Taken("KAPITEL.TXT"));
  EXPECT_EQ(picker.Pick("Kapitel"), "KAPITEL1.TXT");
  EXPECT_EQ(picker.Pick("Anhang"), "ANHANG.TXT") << "a base note alone is no copy";
}

}  // namespace
