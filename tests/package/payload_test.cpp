#include "common/package/payload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/headless_session.h"
#include "common/package/unpack.h"

namespace {

namespace fs = std::filesystem;
using package::PayloadEntry;
using package::PayloadStatus;
using package::UnpackOutcome;

// A file that cannot be opened reads as an empty string, so comparing with "" does not show that
// the file exists.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces any earlier content; the temporary stream is closed at the end of the statement, so the
// bytes can be read back at once.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A stand-in for the program the payload is appended to.
const std::string kProgram = std::string(
    "\x7f"
    "ELF program bytes\0\1\2",
    21);

// Two parts, "projekte" and "programme". The data length 10 is given explicitly because the string
// starts with a NUL: three raw bytes, a space and the six letters of "record".
std::vector<PayloadEntry> SampleEntries() {
  return {{"projekte/IMKEREI.TRE", 0644, false, std::string("\0\x81\xff record", 10)},
          {"projekte/LEER.TXT", 0600, false, ""},
          {"programme/man/man1/zweig.1", 0644, false, ".TH ZWEIG 1\n"},
          {"programme/zwexport", 0777, true, "toola"}};
}

class PayloadTest : public ::testing::Test {
 protected:
  // Starts from the bare program each time, so a second call in the same test replaces the first
  // payload instead of adding to it. It uses EXPECT because gtest's ASSERT macros need a function
  // returning void.
  fs::path Program(const std::vector<PayloadEntry>& entries) {
    const fs::path path = scratch.Path() / "prog";
    Write(path, kProgram);
    EXPECT_TRUE(package::AppendPayload(path.string(), entries));
    return path;
  }
  std::vector<std::string> lines;
  package::ReportLine report = [this](const std::string& line) { lines.push_back(line); };
  ScratchFolder scratch{"zw_payload"};
};

TEST_F(PayloadTest, EntriesComeBackAsWrittenAndTheProgramStaysInFront) {
  const fs::path path = Program(SampleEntries());
  EXPECT_EQ(Read(path).substr(0, kProgram.size()), kProgram);
  std::vector<PayloadEntry> read;
  ASSERT_EQ(package::ReadPayload(path.string(), read), PayloadStatus::Ok);
  const std::vector<PayloadEntry> expected = SampleEntries();
  ASSERT_EQ(read.size(), expected.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].path, expected[i].path);
    EXPECT_EQ(read[i].mode, expected[i].mode);
    EXPECT_EQ(read[i].link, expected[i].link);
    EXPECT_EQ(read[i].data, expected[i].data);
  }
}

TEST_F(PayloadTest, AProgramWithoutPayloadOrADamagedOneGivesNoEntries) {
  std::vector<PayloadEntry> read;
  Write(scratch.Path() / "plain", kProgram);
  EXPECT_EQ(package::ReadPayload((scratch.Path() / "plain").string(), read),
            PayloadStatus::Missing);
  // A file that is not there is told apart from a readable one that carries no payload.
  EXPECT_EQ(package::ReadPayload((scratch.Path() / "none").string(), read),
            PayloadStatus::Unreadable);

  const std::string whole = Read(Program(SampleEntries()));
  // The payload ends in a 24-byte trailer: an 8-byte offset first, then the entry count from byte
  // 8. The offset's low byte comes first, so setting byte 7 to 1 adds 2^56 to it.
  const std::size_t trailer = whole.size() - 24;
  struct Damage {
    const char* what;
    std::string bytes;
  };
  std::string bigCount = whole;
  bigCount[trailer + 8] = '\x7f';  // more entries than the bytes can hold
  std::string badOffset = whole;
  badOffset[trailer + 7] = '\x01';  // offset far beyond the file
  std::string cut = whole;
  cut.erase(kProgram.size() + 30, 5);  // an entry shorter than it says
  const Damage damages[] = {{"entry count", bigCount}, {"offset", badOffset}, {"cut", cut}};
  for (const Damage& damage : damages) {
    Write(scratch.Path() / "damaged", damage.bytes);
    EXPECT_EQ(package::ReadPayload((scratch.Path() / "damaged").string(), read),
              PayloadStatus::Damaged)
        << damage.what;
    EXPECT_TRUE(read.empty()) << damage.what;
  }

  // A path that would leave the folder it is unpacked into.
  for (const char* path : {"../x", "/etc/x", "a/../../x", "a//b", ""}) {
    // Appending succeeds even for these paths, so it is the reading that has to turn them down.
    Program({{path, 0644, false, "x"}});
    EXPECT_EQ(package::ReadPayload((scratch.Path() / "prog").string(), read),
              PayloadStatus::Damaged)
        << path;
  }
}

TEST_F(PayloadTest, UnpackingAPartWritesItsFilesFoldersAndLinksOnly) {
  // Neither "neu" nor "prog" exists yet; unpacking has to create both. The part's name is dropped
  // from the paths: "programme/zwexport" becomes target/zwexport.
  const fs::path target = scratch.Path() / "neu" / "prog";
  EXPECT_EQ(package::UnpackPart(SampleEntries(), "programme", target.string(), report),
            UnpackOutcome::Written);
  EXPECT_EQ(Read(target / "man" / "man1" / "zweig.1"), ".TH ZWEIG 1\n");
  EXPECT_EQ(fs::read_symlink(target / "zwexport"), "toola");
  EXPECT_FALSE(fs::exists(target / "IMKEREI.TRE"));
  // One line per file or link, in entry order; the folders made on the way are not reported.
  EXPECT_EQ(lines,
            (std::vector<std::string>{"Geschrieben: " + (target / "man/man1/zweig.1").string(),
                                      "Geschrieben: " + (target / "zwexport").string()}));

  // The folder now exists and holds the other part, which is no obstacle as long as no name
  // collides.
  EXPECT_EQ(package::UnpackPart(SampleEntries(), "projekte", target.string(), report),
            UnpackOutcome::Written);
  EXPECT_EQ(Read(target / "IMKEREI.TRE"), SampleEntries()[0].data);
  EXPECT_EQ(Read(target / "LEER.TXT"), "");
  // Mode 0600 has to reach the disk. This also shows that the empty file exists, which the
  // comparison with "" above cannot.
  EXPECT_EQ(fs::status(target / "LEER.TXT").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PayloadTest, AnythingInTheWayInAnyCaseLeavesThePartUnwritten) {
  const fs::path target = scratch.Path() / "proj";
  fs::create_directory(target);
  Write(target / "imkerei.tre", "my own project");
  EXPECT_EQ(package::UnpackPart(SampleEntries(), "projekte", target.string(), report),
            UnpackOutcome::Refused);
  EXPECT_EQ(Read(target / "imkerei.tre"), "my own project");
  // This name was free, yet it is not written: one obstacle stops the whole part.
  EXPECT_FALSE(fs::exists(target / "LEER.TXT"));
  ASSERT_EQ(lines.size(), 2u);
  // The message gives the name as it is spelt on disk, not as in the payload.
  EXPECT_EQ(lines[0], "Schon vorhanden: " + (target / "imkerei.tre").string());
  // rfind with position 0 tests for a prefix; the rest of the line is left open.
  EXPECT_EQ(lines[1].rfind("Nichts ausgepackt nach " + target.string(), 0), 0u);

  // A dangling link counts as present as well.
  fs::create_symlink("nowhere", target / "zwexport");
  EXPECT_EQ(package::UnpackPart(SampleEntries(), "programme", target.string(), report),
            UnpackOutcome::Refused);
  // The obstacle is the part's last entry, so a missing "man" shows that everything is checked
  // before the first write.
  EXPECT_FALSE(fs::exists(target / "man"));
}

TEST_F(PayloadTest, AFailedWriteRemovesWhatThePartHadWritten) {
  // "a" is written as a file, so "a/b" cannot get its folder.
  const std::vector<PayloadEntry> entries = {
      {"x/new/first", 0644, false, "1"}, {"x/a", 0644, false, "2"}, {"x/a/b", 0644, false, "3"}};
  const fs::path target = scratch.Path() / "t";
  fs::create_directory(target);
  EXPECT_EQ(package::UnpackPart(entries, "x", target.string(), report), UnpackOutcome::Failed);
  // "new/first" and "a" were written before the failure; both files and the folder "new" must be
  // gone, while the target, which existed before, stays.
  EXPECT_TRUE(fs::is_empty(target));
  EXPECT_EQ(lines.back(), "Nichts ausgepackt nach " + target.string() + ".");
}

// Every byte of the payload flipped in turn: either the payload is not
// taken at all, or exactly the entry whose data holds the byte is marked
// damaged. A part with a damaged file is not written; the others are.
TEST_F(PayloadTest, NoFlippedByteGoesUnnoticed) {
  const std::string whole = Read(Program(SampleEntries()));
  std::vector<PayloadEntry> read;
  for (std::size_t at = kProgram.size(); at < whole.size(); ++at) {
    // The lowest and the highest bit of each byte, one at a time.
    for (const char mask : {'\x01', '\x80'}) {
      std::string flipped = whole;
      flipped[at] = static_cast<char>(flipped[at] ^ mask);
      Write(scratch.Path() / "flipped", flipped);
      const PayloadStatus status =
          package::ReadPayload((scratch.Path() / "flipped").string(), read);
      if (status != PayloadStatus::Ok) {
        EXPECT_TRUE(status == PayloadStatus::Damaged || status == PayloadStatus::Missing) << at;
        continue;
      }
      ASSERT_EQ(read.size(), SampleEntries().size()) << at;
      int damaged = 0;
      // Reading still returns all the entries when only file data is damaged; the intact flag
      // tells which one is affected.
      for (const PayloadEntry& entry : read) damaged += entry.intact ? 0 : 1;
      EXPECT_EQ(damaged, 1) << "byte " << at;
    }
  }

  // A byte of IMKEREI.TRE's data: the example's part is refused, the
  // program folder's part is written.
  std::string flipped = whole;
  // "record" occurs only in this entry's data; the flip turns its "r" into "s".
  flipped[whole.find("record")] ^= 1;
  Write(scratch.Path() / "prog", flipped);
  ASSERT_EQ(package::ReadPayload((scratch.Path() / "prog").string(), read), PayloadStatus::Ok);
  const fs::path target = scratch.Path() / "t";
  EXPECT_EQ(package::UnpackPart(read, "projekte", target.string(), report),
            UnpackOutcome::Rejected);
  EXPECT_FALSE(fs::exists(target));
  // The literal is split because the "d" after \x84 would otherwise be read as another hex digit.
  EXPECT_EQ(lines, (std::vector<std::string>{"Besch\x84"
                                             "digt: " +
                                                 (target / "IMKEREI.TRE").string(),
                                             "Nichts ausgepackt nach " + target.string() + "."}));
  EXPECT_EQ(package::UnpackPart(read, "programme", target.string(), report),
            UnpackOutcome::Written);
}

// A link the payload carries may name a file of its own folder or below
// it; anything else (absolute, ".." or "." parts, empty) refuses the part.
TEST_F(PayloadTest, LinksLeadingOutOfTheFolderAreRefused) {
  const fs::path target = scratch.Path() / "t";
  for (const char* leading :
       {"/etc/passwd", "../x", "sub/../../x", "sub/..", ".", "./x", "", "a//b", "x/"}) {
    lines.clear();
    // The link sits in "sub", so "../x" would still land inside the target; it is refused all the
    // same, since no ".." part is accepted.
    const std::vector<PayloadEntry> entries = {{"p/file", 0644, false, "1"},
                                               {"p/sub/link", 0777, true, leading}};
    EXPECT_EQ(package::UnpackPart(entries, "p", target.string(), report), UnpackOutcome::Rejected)
        << leading;
    // "p/file" comes first and is harmless, but the links are checked before even the target
    // folder is made.
    EXPECT_FALSE(fs::exists(target)) << leading;
    ASSERT_EQ(lines.size(), 2u) << leading;
    EXPECT_EQ(lines[0],
              "Verweis nach au\xE1"
              "en: " +
                  (target / "sub" / "link").string() + " -> " + leading);
  }
  const std::vector<PayloadEntry> inside = {{"p/sub/file", 0644, false, "1"},
                                            {"p/down", 0777, true, "sub/file"}};
  EXPECT_EQ(package::UnpackPart(inside, "p", target.string(), report), UnpackOutcome::Written);
  EXPECT_EQ(Read(target / "down"), "1");
}

// Nothing is written through a link: not through one the part itself has
// just made, not through one planted where the part needs a folder (in any
// letter case, pointing to a folder or to nothing yet).
TEST_F(PayloadTest, NothingIsWrittenThroughALink) {
  const fs::path target = scratch.Path() / "t", outside = scratch.Path() / "outside";
  fs::create_directories(target);
  fs::create_directories(outside);
  // The link "a" to "sub" is acceptable in itself; the failure comes from "p/a/f", which would end
  // up as sub/f by way of that link.
  const std::vector<PayloadEntry> through = {
      {"p/sub/keep", 0644, false, "1"}, {"p/a", 0777, true, "sub"}, {"p/a/f", 0644, false, "2"}};
  EXPECT_EQ(package::UnpackPart(through, "p", target.string(), report), UnpackOutcome::Failed);
  EXPECT_TRUE(fs::is_empty(target));

  struct Planted {
    const char* name;
    fs::path to;
  };
  // The part needs a folder "man". The second link differs from it only in case, and the third
  // points to a folder that does not exist and must not be created.
  const Planted planted[] = {{"man", outside}, {"MAN", outside}, {"man", outside / "new"}};
  for (const Planted& link : planted) {
    lines.clear();
    fs::create_symlink(link.to, target / link.name);
    EXPECT_EQ(package::UnpackPart(SampleEntries(), "programme", target.string(), report),
              UnpackOutcome::Refused)
        << link.name;
    EXPECT_TRUE(fs::is_empty(outside)) << link.name;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Schon vorhanden: " + (target / link.name).string());
    // symlink_status looks at the link itself. Its target "toola" does not exist, so a plain
    // exists would be false even if the link had been written.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target / "zwexport")));
    // Removes the link, not what it points to, so the next round can plant its own under the same
    // name.
    fs::remove(target / link.name);
  }
}

TEST_F(PayloadTest, AbsoluteFolderIsCleanAndFoundInAnyCase) {
  fs::create_directories(scratch.Path() / "Proj" / "sub");
  // The temporary folder's own path may contain links; canonical resolves them so that it compares
  // equal. The relative paths below count from the current directory, which has to be the scratch
  // folder here.
  const std::string base = fs::canonical(scratch.Path()).string();
  EXPECT_EQ(package::AbsoluteFolder("."), base);
  // "proj" takes the spelling found on disk, "sub/.." cancels out and the trailing slash goes. In
  // the next check "neu" does not exist and keeps the spelling given.
  EXPECT_EQ(package::AbsoluteFolder("proj/sub/../"), base + "/Proj");
  EXPECT_EQ(package::AbsoluteFolder("neu/./x/"), base + "/neu/x");
}

}  // namespace
