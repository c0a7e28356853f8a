#include "common/project/text_names.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "common/host/cp437.h"
#include "common/host/recovery_files.h"

namespace {

constexpr std::size_t kMaxBase = 8;
constexpr std::size_t kMaxExtension = 3;

// Letters for the CP437 codes 0x80-0xA5 in a file name.
constexpr const char* kAccented[] = {
    "C", "UE", "E",  "A", "AE", "A", "A", "C", "E", "E",  "E",  "I", "I", "I", "AE", "A",  // 80
    "E", "AE", "AE", "O", "OE", "O", "U", "U", "Y", "OE", "UE", "",  "",  "",  "",   "F",  // 90
    "A", "I",  "O",  "U", "N",  "N",                                                       // A0
};

// Upper case as names are kept (umlauts included), so that names are
// compared as the file layer matches them.
std::string Upper(std::string_view name) {
  return Cp437UpperCase(name);
}

// Articles that open many headings and say little about them.
bool IsArticle(std::string_view word) {
  static constexpr std::string_view kArticles[] = {"DER",   "DIE",   "DAS",  "DEN",   "DEM",
                                                   "DES",   "EIN",   "EINE", "EINER", "EINES",
                                                   "EINEM", "EINEN", "THE",  "A",     "AN"};
  const std::string upper = Upper(word);
  return std::find(std::begin(kArticles), std::end(kArticles), upper) != std::end(kArticles);
}

// The heading without the articles at its front, when a word follows them.
std::string_view WithoutArticles(std::string_view heading) {
  for (;;) {
    const std::size_t start = heading.find_first_not_of(' ');
    if (start == std::string_view::npos) return heading;
    heading.remove_prefix(start);
    const std::size_t end = heading.find(' ');
    if (end == std::string_view::npos || !IsArticle(heading.substr(0, end))) return heading;
    const std::string_view rest = heading.substr(end);
    if (rest.find_first_not_of(' ') == std::string_view::npos) return heading;
    heading = rest;
  }
}

}  // namespace

std::string DosBaseName(std::string_view heading) {
  heading = WithoutArticles(heading);
  std::string base;
  for (char c : heading) {
    const auto code = static_cast<uint8_t>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      base += c;
    } else if (c >= 'a' && c <= 'z') {
      base += static_cast<char>(c - 'a' + 'A');
    } else if (code >= 0x80 && code <= 0xA5) {
      base += kAccented[code - 0x80];
    } else if (code == 0xE1) {
      base += "SS";
    }
    if (base.size() >= kMaxBase) break;
  }
  base.resize(std::min(base.size(), kMaxBase));
  return base.empty() ? "TEXT" : base;
}

FileNamePicker::FileNamePicker(const std::vector<std::string>& taken) {
  constexpr std::string_view kRecovery = kRecoverySuffix;
  for (const std::string& name : taken) {
    std::string upper = Upper(name);
    // Whatever stands at NAME.~ZW would be taken for the recovery copy of
    // a text of that name: the name is in use.
    if (upper.size() > kRecovery.size() && upper.ends_with(kRecovery)) {
      taken_.insert(upper.substr(0, upper.size() - kRecovery.size()));
    }
    taken_.insert(std::move(upper));
  }
}

bool FileNamePicker::Taken(std::string_view name) const {
  return taken_.contains(Upper(name));
}

std::string FileNamePicker::Pick(std::string_view heading) {
  const std::string base = DosBaseName(heading);
  unsigned& number = nextNumber_[base];
  std::string name = base + ".TXT";
  if (number == 0) {
    number = 1;
    if (taken_.insert(name).second) return name;
  }
  for (;; ++number) {
    const std::string digits = std::to_string(number);
    if (digits.size() > kMaxBase) return {};
    name = base.substr(0, kMaxBase - digits.size()) + digits + ".TXT";
    if (taken_.insert(name).second) {
      ++number;
      return name;
    }
  }
}

bool IsDosFileName(std::string_view name) {
  const std::size_t point = name.find('.');
  const std::string_view base = name.substr(0, point);
  if (base.empty() || base.size() > kMaxBase) return false;
  if (point == std::string_view::npos) return true;
  const std::string_view extension = name.substr(point + 1);
  return !extension.empty() && extension.size() <= kMaxExtension &&
         extension.find('.') == std::string_view::npos;
}
