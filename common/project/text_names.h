// Names of texts as the data formats hold them: DOS names of 8.3 (at most
// eight characters, a point and at most three), and names made for a text
// from its heading, unique in a folder.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The base of an 8.3 name for a CP437 heading: its letters and digits in
// upper case, leaving out articles at its front ("Die Königin" KOENIGIN), umlauts spelt out (AE,
// OE, UE, SS), other accented letters as their bare letter, at most 8 of them; "TEXT" when none is
// left.
std::string DosBaseName(std::string_view heading);

// Gives each text a name BASE.TXT not yet taken, without regard to case: on
// a clash the end of the base gives way to a number (VORWORT1, VORWOR12).
// Each base remembers the number it got to, so that many headings of one
// base cost no more than as many names; a number another base took on the
// way is passed over.
class FileNamePicker {
 public:
  // taken: the names already in use, in any case. A recovery copy's name
  // (NAME.~ZW, whatever stands there) takes NAME as well: a text of that
  // name would be offered the copy.
  explicit FileNamePicker(const std::vector<std::string>& taken);
  // Empty when every name the base can give is taken (a hundred million).
  std::string Pick(std::string_view heading);
  bool Taken(std::string_view name) const;

 private:
  std::unordered_set<std::string> taken_;                 // upper case
  std::unordered_map<std::string, unsigned> nextNumber_;  // by base; 0: the bare base is untried
};

// True for a name of 8.3: one to eight characters, then optionally a point
// and one to three more, no second point. A field of 12 characters also
// holds names of other shapes (EINLEITUNG.T), which a DOS file system cuts.
bool IsDosFileName(std::string_view name);
