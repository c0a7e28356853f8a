/*
 * Checks that entries appended to a program file can be read back and unpacked into a folder. The
 * read tests go through a real file, which Program writes and ReadPayload parses, while the unpack
 * tests hand entry lists straight to UnpackPart. Its messages reach lines through the report
 * callback and add up over the calls within one test. Reading has to reject a damaged payload as a
 * whole, and unpacking has to write a whole part or leave nothing of it.
 */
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

// A missing file reads as an empty string, just like an empty one, so a comparison with "" does
// not show that the file exists.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A stand-in for the program the payload is appended to.
const std::string kProgram = std::string(
    "\x7f"
    "ELF program bytes\0\1\2",
    21);

std::vector<PayloadEntry> SampleEntries() {
  // The explicit length 10 keeps the leading zero byte, at which the string would otherwise end. A
  // link carries its target as data.
  return {{"projekte/IMKEREI.TRE", 0644, false, std::string("\0\x81\xff record", 10)},
          {"projekte/LEER.TXT", 0600, false, ""},
          {"programme/man/man1/zweig.1", 0644, false, ".TH ZWEIG 1\n"},
          {"programme/zwexport", 0777, true, "toola"}};
}

class PayloadTest : public ::testing::Test {
 protected:
  // Each call truncates prog before appending, so a payload from an earlier call in the same test
  // is gone.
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
  EXPECT_EQ(package::ReadPayload((scratch.Path() / "none").string(), read),
            PayloadStatus::Unreadable);

  const std::string whole = Read(Program(SampleEntries()));
  // The trailer is the last 24 bytes, and two of the damages change a single byte in it. The cut
  // takes its 5 bytes out of the entries instead, so the trailer stays intact and the loss shows
  // only against the entries themselves.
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
    // AppendPayload accepts these paths, as Program checks, so it is ReadPayload that has to turn
    // them down. An empty path component, as in "a//b", is refused too.
    Program({{path, 0644, false, "x"}});
    EXPECT_EQ(package::ReadPayload((scratch.Path() / "prog").string(), read),
              PayloadStatus::Damaged)
        << path;
  }
}

TEST_F(PayloadTest, UnpackingAPartWritesItsFilesFoldersAndLinksOnly) {
  const fs::path target = scratch.Path() / "neu" / "prog";
  EXPECT_EQ(package::UnpackPart(SampleEntries(), "programme", target.string(), report),
            UnpackOutcome::Written);
  EXPECT_EQ(Read(target / "man" / "man1" / "zweig.1"), ".TH ZWEIG 1\n");
  EXPECT_EQ(fs::read_symlink(target / "zwexport"), "toola");
  EXPECT_FALSE(fs::exists(target / "IMKEREI.TRE"));
  EXPECT_EQ(lines,
            (std::vector<std::string>{"Geschrieben: " + (target / "man/man1/zweig.1").string(),
                                      "Geschrieben: " + (target / "zwexport").string()}));

  // The target exists by now and holds the other part. That is no obstacle as long as none of the
  // names to be written is taken.
  EXPECT_EQ(package::UnpackPart(SampleEntries(), "projekte", target.string(), report),
            UnpackOutcome::Written);
  EXPECT_EQ(Read(target / "IMKEREI.TRE"), SampleEntries()[0].data);
  EXPECT_EQ(Read(target / "LEER.TXT"), "");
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
  // This name was free, yet one taken name holds back the whole part.
  EXPECT_FALSE(fs::exists(target / "LEER.TXT"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Schon vorhanden: " + (target / "imkerei.tre").string());
  EXPECT_EQ(lines[1].rfind("Nichts ausgepackt nach " + target.string(), 0), 0u);

  // A dangling link counts as present as well.
  fs::create_symlink("nowhere", target / "zwexport");
  EXPECT_EQ(package::UnpackPart(SampleEntries(), "programme", target.string(), report),
            UnpackOutcome::Refused);
  EXPECT_FALSE(fs::exists(target / "man"));
}

TEST_F(PayloadTest, AFailedWriteRemovesWhatThePartHadWritten) {
  // "a" is written as a file, so "a/b" cannot get its folder.
  const std::vector<PayloadEntry> entries = {
      {"x/new/first", 0644, false, "1"}, {"x/a", 0644, false, "2"}, {"x/a/b", 0644, false, "3"}};
  const fs::path target = scratch.Path() / "t";
  fs::create_directory(target);
  // "first" is written with its folder "new", then "a", before "a/b" fails. All three have to go
  // again, while the target folder itself was there before and stays.
  EXPECT_EQ(package::UnpackPart(entries, "x", target.string(), report), UnpackOutcome::Failed);
  EXPECT_TRUE(fs::is_empty(target));
  EXPECT_EQ(lines.back(), "Nichts ausgepackt nach " + target.string() + ".");
}

TEST_F(PayloadTest, AbsoluteFolderIsCleanAndFoundInAnyCase) {
  fs::create_directories(scratch.Path() / "Proj" / "sub");
  // Relative names start at the working directory, which has to be the scratch folder for these
  // results. "proj/sub/../" gives Proj as spelt on disk, without the final slash; "neu/./x/" does
  // not exist and keeps its typed spelling.
  const std::string base = fs::canonical(scratch.Path()).string();
  EXPECT_EQ(package::AbsoluteFolder("."), base);
  EXPECT_EQ(package::AbsoluteFolder("proj/sub/../"), base + "/Proj");
  EXPECT_EQ(package::AbsoluteFolder("neu/./x/"), base + "/neu/x");
}

}  // namespace
