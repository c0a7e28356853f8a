#include <gtest/gtest.h>

#include "tests/zweig/config/config_fixture.h"
#include "zweig/config/external.h"
#include "zweig/config/menus.h"

namespace {

// Filled inside the runner, so desktopOpen and screen show the state while the program would be
// running, not after the return.
struct Call {
  std::string program;
  std::vector<std::string> args;
  bool desktopOpen;
  std::string screen;
};

class ExternalRun : public HeadlessConfigTest {
 protected:
  void SetUp() override {
    HeadlessConfigTest::SetUp();
    // result_ is read at the moment of the call, so a test may change it after SetUp and still get
    // its own answer.
    SetProgramRunnerForTests([this](const std::string& p, const std::vector<std::string>& a) {
      calls_.push_back({p, a, DesktopOpen(), ScreenBytes()});
      return result_;
    });
    blank_ = ScreenBytes();
    // Must be written before BuildMenus, which reads it; ZWSHOW becomes entry 1 and ZWCOPY entry
    // 2.
    WriteWholeFile("user.mnu", "Liste ZWSHOW 1\r\nKopie ZWCOPY 1\r\n");
    menus_ = BuildMenus();
    ApplyMenuColors(menus_);
    DrawDesktop();
    desktop_ = ScreenBytes();
  }
  void TearDown() override {
    CloseDesktop();
    menus_ = ZweigMenus{};
    HeadlessConfigTest::TearDown();
  }
  std::vector<Call> calls_;
  ProgramRun result_{true, 0};
  std::string blank_, desktop_;
  ZweigMenus menus_;
};

TEST_F(ExternalRun, MenuEntryRunsTheInterpreterWithOneCommandArgument) {
  Options.projectName = "KAP";
  EXPECT_TRUE(RunExternalProgram(1));
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].program, "/bin/sh");
  EXPECT_EQ(calls_[0].args, (std::vector<std::string>{"-c", "ZWSHOW 'KAP'"}));
  EXPECT_FALSE(calls_[0].desktopOpen);
  EXPECT_EQ(calls_[0].screen, blank_);  // the screen as before the desktop
  EXPECT_EQ(ScreenBytes(), desktop_);   // and the desktop back afterwards
  EXPECT_TRUE(DesktopOpen());
}

// Parameters are split at blanks into arguments of their own, and empty ones add none. The project
// name stays a single quoted word even when empty; a quote inside it closes the quoting, is
// escaped and opens it again, so O'K becomes 'O'\''K'.
TEST_F(ExternalRun, InterpreterParametersAndQuoting) {
  const struct {
    std::string interpreter, params, project;
    std::vector<std::string> args;
  } cases[] = {
      {"/bin/bash", "-c", "O'K", {"-c", "ZWCOPY 'O'\\''K'"}},
      {"sh", "", "A B", {"ZWCOPY 'A B'"}},
      {"sh", "-e -c", "", {"-e", "-c", "ZWCOPY ''"}},
  };
  for (const auto& c : cases) {
    calls_.clear();
    Options.commandInterpreter = c.interpreter;
    Options.interpreterParams = c.params;
    Options.projectName = c.project;
    EXPECT_TRUE(RunExternalProgram(2));
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].program, c.interpreter);
    EXPECT_EQ(calls_[0].args, c.args) << c.params;
  }
}

// The interpreter, its parameters and the command are handed over in the
// host's UTF-8.
TEST_F(ExternalRun, NamesGoToTheCommandInUtf8) {
  Options.commandInterpreter = "/opt/gr\x81n/sh";
  Options.interpreterParams = "-c";
  Options.projectName = "M\x84RZ";
  EXPECT_TRUE(RunExternalProgram(1));
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].program, "/opt/grün/sh");
  EXPECT_EQ(calls_[0].args, (std::vector<std::string>{"-c", "ZWSHOW 'MäRZ'"}));
}

TEST_F(ExternalRun, ProgramThatCannotStartShowsTheMessage) {
  result_ = ProgramRun{false, 0};
  std::string shown;
  // Supplies Enter once the test has no keys queued, which ends the message; only the first call
  // keeps row 13, while the message is still up.
  SetHeadlessStarvedHandler([&shown]() -> uint8_t {
    if (shown.empty()) shown = ScreenText(13);
    return 13;
  });
  EXPECT_FALSE(ExecCommand("/no/such/editor", {"/home/KAP1.TXT"}));
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].args, (std::vector<std::string>{"/home/KAP1.TXT"}));
  EXPECT_NE(shown.find(" Die Ausf\x81hrung eines externen Programmes hat nicht geklappt"),
            std::string::npos);
  EXPECT_EQ(ScreenBytes(), desktop_);
}

TEST_F(ExternalRun, ExitCodeIsNoFailureAndBadEntriesRunNothing) {
  result_ = ProgramRun{true, 3};
  SetHeadlessStarvedHandler([]() -> uint8_t {
    ADD_FAILURE() << "no message expected";
    return 13;
  });
  // Exit code 3 still counts as success because the program did start. Entries 0 and 3 lie outside
  // the two loaded ones, so "ed" stays the single recorded call.
  EXPECT_TRUE(ExecCommand("ed", {}));
  EXPECT_FALSE(RunExternalProgram(0));
  EXPECT_FALSE(RunExternalProgram(3));
  EXPECT_EQ(calls_.size(), 1u);
  EXPECT_EQ(ScreenBytes(), desktop_);
}

TEST_F(ExternalRun, RealProgramsThroughTheHost) {
  SetProgramRunnerForTests(nullptr);
  Options.projectName = "P";
  WriteWholeFile("mark.sh", "echo \"$1\" > out.txt\n");
  // The blank in "KAP 1" must survive: the script sees it as one $1, which shows that arguments
  // are passed on without being split again.
  EXPECT_TRUE(ExecCommand("/bin/sh", {"mark.sh", "KAP 1"}));
  EXPECT_EQ(ReadWholeFile("out.txt"), "KAP 1\n");

  std::string shown;
  SetHeadlessStarvedHandler([&shown]() -> uint8_t {
    if (shown.empty()) shown = ScreenText(13);
    return 13;
  });
  EXPECT_FALSE(ExecCommand("./no-such-program", {}));
  EXPECT_NE(shown.find("nicht geklappt"), std::string::npos);
}

}  // namespace
