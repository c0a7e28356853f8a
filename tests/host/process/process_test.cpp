/*
 * Starts real programs through RunProgram and checks both halves of its result: whether the
 * program started at all, and the exit code it gave. ShellQuote is compared with fixed strings and
 * then tried on /bin/sh itself. The last test puts a runner of its own in RunProgram's place; that
 * replacement outlives the call that sets it, so the test has to take it out again with nullptr.
 */
#include "common/host/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(RunProgram, MissingOrNotExecutableIsNotStarted) {
  EXPECT_FALSE(RunProgram("zw-no-such-program-4711", {}).started);
  EXPECT_FALSE(RunProgram("/nonexistent/dir/prog", {"x"}).started);
  EXPECT_FALSE(RunProgram("", {}).started);

  char tmpl[] = "/tmp/zw_proc_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string file = std::string(tmpl) + "/plain";
  std::ofstream(file) << "exit 0\n";
  // No execute bit for anyone: the contents would do as a shell script, but the system refuses to
  // execute the file, even for root.
  chmod(file.c_str(), 0644);
  EXPECT_FALSE(RunProgram(file, {}).started);
  EXPECT_FALSE(RunProgram(tmpl, {}).started);  // a directory
  std::filesystem::remove_all(tmpl);
}

TEST(RunProgram, ReportsTheProgramsExitCode) {
  ProgramRun run = RunProgram("/bin/sh", {"-c", "exit 3"});
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 3);

  // 127 from the program itself is still a started program.
  run = RunProgram("sh", {"-c", "exit 127"});
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 127);

  run = RunProgram("true", {});
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 0);
}

TEST(RunProgram, ArgumentsReachTheProgramUnchanged) {
  const std::string arg = "a b;c 'd' \"e\" $HOME *";
  // After the -c script sh takes the next word as $0, so the two copies become $1 and $2. Split at
  // its blanks, arg would give $1 = a and $2 = b;c, and the comparison would exit with 1.
  ProgramRun run = RunProgram("/bin/sh", {"-c", "[ \"$1\" = \"$2\" ]", "sh", arg, arg});
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 0);
}

TEST(ShellQuote, QuotesOneWord) {
  EXPECT_EQ(ShellQuote("abc"), "'abc'");
  EXPECT_EQ(ShellQuote(""), "''");
  // Nothing can be escaped within single quotes, so the quoting closes, adds \' outside, and opens
  // again.
  EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
  // The shell reads every quoted text back as the one word it was.
  for (std::string text : {"PROJEKT", "a b", "it's", "$(false)`x`", "\x84\x94\x81", "''", "\\"}) {
    ProgramRun run =
        RunProgram("/bin/sh", {"-c", "[ " + ShellQuote(text) + " = \"$1\" ]", "sh", text});
    EXPECT_EQ(run.exitCode, 0) << text;
  }
}

TEST(RunProgram, TestRunnerReplacesTheRealOne) {
  std::string seen;
  SetProgramRunnerForTests([&](const std::string& program, const std::vector<std::string>& args) {
    seen = program + ":" + (args.empty() ? "" : args[0]);
    return ProgramRun{true, 42};
  });
  ProgramRun run = RunProgram("zw-no-such-program-4711", {"arg"});
  EXPECT_EQ(seen, "zw-no-such-program-4711:arg");
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 42);
  SetProgramRunnerForTests(nullptr);
  EXPECT_FALSE(RunProgram("zw-no-such-program-4711", {}).started);
}

}  // namespace
