// The package as a new user meets it: install from the package folder into
// a home folder of its own, with the form's paths typed in a real terminal
// (tmux); then pro starts the workshop on the example, zweig shows the
// manual, and man shows every manual page.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/tmux_terminal.h"
#include "zweig/config/options.h"

namespace {

namespace fs = std::filesystem;

const fs::path kPackage = ZW_TEST_PACKAGE_DIR;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

testing::AssertionResult Await(TmuxTerminal& term, const std::string& what,
                               const std::function<bool(const Screen&)>& condition) {
  Screen last;
  if (term.WaitFor(condition, last, std::chrono::seconds(20))) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "waited in vain for " << what << "; the screen:\n"
                                     << last.Text();
}

testing::AssertionResult AwaitText(TmuxTerminal& term, const std::string& text) {
  return Await(term, "\"" + text + "\"", [&](const Screen& s) { return s.Contains(text); });
}

testing::AssertionResult AwaitGone(TmuxTerminal& term, const std::string& text) {
  return Await(term, "\"" + text + "\" to go", [&](const Screen& s) { return !s.Contains(text); });
}

class PackageE2eTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxTerminal::Available()) GTEST_SKIP() << "tmux is not installed";
    if (!fs::exists(kPackage / "install")) {
      GTEST_SKIP() << "no package in " << kPackage
                   << ": make-package.sh was skipped, a program it needs is not built";
    }
    char pattern[] = "/tmp/zw_install_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
  }
  void TearDown() override {
    if (!home_.empty()) fs::remove_all(home_);
  }

  // Runs command in folder inside the terminal, with this test's home and a
  // known terminal type; the shell reports the exit status afterwards.
  testing::AssertionResult Start(TmuxTerminal& term, const fs::path& folder,
                                 const std::string& command) {
    const std::string line = "env HOME=" + ShellQuote(home_.string()) + " TERM=xterm-256color " +
                             command + "; echo \"ZW-ENDE $?\"; exec sleep 3600";
    if (!term.Start(folder.string(), line)) {
      return testing::AssertionFailure() << "tmux did not start a session";
    }
    return testing::AssertionSuccess();
  }

  // Leaves zweig from the main menu after a visit to the tree view.
  static testing::AssertionResult LeaveZweig(TmuxTerminal& term) {
    term.Keys({"Escape"});
    // (The manual has a chapter named after the main menu: the tree must be gone.)
    if (auto menu = Await(term, "the main menu",
                          [](const Screen& s) {
                            return s.Contains(" Haupt-Men\u00fc ") && !s.Contains(" Projekt-Baum ");
                          });
        !menu) {
      return menu;
    }
    term.Keys({"b"});
    if (auto question = AwaitText(term, "Wirklich Aufh\u00f6ren (J/N)?"); !question) {
      return question;
    }
    term.Keys({"j"});
    return AwaitText(term, "ZW-ENDE 0");
  }

  // The installer from the package folder, the form's paths typed (the
  // package folder is the default source), J, and its success.
  testing::AssertionResult Install(const fs::path& programs, const fs::path& batch,
                                   const fs::path& projects) {
    TmuxTerminal term;
    if (auto started = Start(term, kPackage, "./install"); !started) return started;
    if (auto form = AwaitText(term, "ZWEIGWERK-Installation"); !form) return form;
    // The first key typed replaces a field's value.
    for (const fs::path& path : {programs, batch, projects}) {
      term.Keys({"Down"});
      term.Type(path.string());
    }
    term.Keys({"Enter"});
    if (auto asked = AwaitText(term, "(J/N)?"); !asked) return asked;
    term.Keys({"j"});
    if (auto ended = AwaitText(term, "ZW-ENDE 0"); !ended) return ended;
    if (!term.Capture().Contains("Die Installation ist erfolgreich beendet worden")) {
      return testing::AssertionFailure() << "no success:\n" << term.Capture().Text();
    }
    return testing::AssertionSuccess();
  }

  fs::path home_;
};

TEST_F(PackageE2eTest, InstallThenProOpensTheExampleZweigShowsTheManualAndManShowsEachPage) {
  const fs::path programs = home_ / "Programme", batch = home_ / "bin",
                 projects = home_ / "Projekte";
  ASSERT_TRUE(Install(programs, batch, projects));
  for (const char* name :
       {"zweig", "zwshow", "zwword", "zwcopy", "toola", "toolb", "toolc", "toold", "zweig.opt",
        "LIESMICH.TXT", "zwexport", "zwimport", "zwcheck"}) {
    EXPECT_TRUE(fs::exists(programs / name)) << name;
  }
  EXPECT_TRUE(fs::exists(batch / "pro"));
  EXPECT_TRUE(fs::exists(projects / "IMKEREI.TRE"));
  EXPECT_TRUE(fs::exists(projects / "DOKU" / "DOKU.TRE"));
  // Nothing of the package's own unpacking stays among the projects.
  EXPECT_FALSE(fs::exists(projects / "DOKU" / "doku"));

  // pro: the workshop in the projects folder, on the example project.
  {
    TmuxTerminal term;
    ASSERT_TRUE(Start(term, home_, ShellQuote((batch / "pro").string())));
    ASSERT_TRUE(Await(term, "the example in the tree view", [](const Screen& s) {
      return s.Contains(" Projekt-Baum ") && s.Row(2).find("IMKEREI") != std::string::npos &&
             s.Contains("Vorwort") && s.Contains("Die K\u00f6nigin");
    }));
    ASSERT_TRUE(LeaveZweig(term));
  }
  const std::string options = ReadBytes(projects / "zweig.opt");
  ASSERT_EQ(options.size(), kOptionsRecordSize);
  EXPECT_EQ(DecodeOptions(reinterpret_cast<const uint8_t*>(options.data())).projectName, "IMKEREI");

  // zweig DOKU in the manual's folder: the manual's chapters, and a
  // chapter's text in the editor.
  {
    TmuxTerminal term;
    ASSERT_TRUE(
        Start(term, projects / "DOKU", ShellQuote((programs / "zweig").string()) + " DOKU"));
    ASSERT_TRUE(Await(term, "the manual in the tree view", [](const Screen& s) {
      return s.Contains(" Projekt-Baum ") && s.Row(2).find("DOKU") != std::string::npos &&
             s.Row(3).find("Erste Schritte") != std::string::npos &&
             s.Contains("Willkommen bei ZWEIGWERK");
    }));
    // The manual begins with a guided first project.
    term.Keys({"Down", "d"});
    ASSERT_TRUE(AwaitText(term, "Dieses Kapitel f\u00fchrt Sie"));
    term.Keys({"Escape"});
    ASSERT_TRUE(AwaitText(term, "Speichern (J/N)?"));
    term.Keys({"n"});
    ASSERT_TRUE(Await(term, "the tree view again", [](const Screen& s) {
      return s.Contains(" Projekt-Baum ") && !s.Contains("Speichern (J/N)?");
    }));
    ASSERT_TRUE(LeaveZweig(term));
  }

  // man -l shows every page the installation put into the program folder.
  const std::vector<std::string> pages = {"doku",    "handbuch",  "install", "pro",      "toolb",
                                          "zwcheck", "zwcopy",    "zweig",   "zwexport", "zwimport",
                                          "zwshow",  "zwversion", "zwword"};
  for (const std::string& page : pages) {
    const fs::path file = programs / "man" / "man1" / (page + ".1zw");
    ASSERT_TRUE(fs::exists(file)) << file;
    const CommandResult man =
        RunCommand({"env", "LC_ALL=C.UTF-8", "MANWIDTH=80", "man", "-l", file.string()});
    ASSERT_EQ(man.status, 0) << "man -l " << file << " (man-db installed?): " << man.output;
    EXPECT_NE(man.output.find("\u00dcBERSICHT"), std::string::npos) << page << ":\n" << man.output;
    EXPECT_NE(man.output.find("R\u00dcCKGABEWERT"), std::string::npos) << page;
    EXPECT_NE(man.output.find(page + " - "), std::string::npos) << page << ":\n" << man.output;
  }
  // With the program folder on PATH (first, even), man finds the pages by
  // name, and the system's page of a name both have stays the system's.
  const std::string path = "PATH=" + programs.string() + ":" + std::getenv("PATH");
  const CommandResult zweig = RunCommand({"env", "-u", "MANPATH", path, "man", "-w", "zweig"});
  EXPECT_EQ(zweig.output, (programs / "man" / "man1" / "zweig.1zw").string() + "\n");
  const CommandResult system = RunCommand({"env", "-u", "MANPATH", "man", "-w", "install"});
  if (system.status == 0) {
    const CommandResult install =
        RunCommand({"env", "-u", "MANPATH", path, "man", "-w", "install"});
    EXPECT_EQ(install.output, system.output) << "our page shadows the system's install(1)";
  }
}

// A new writer's first minutes, from the package: install into a home of
// its own, pro, a project of its own, a chapter found with F1's help, its
// text typed and saved, leave; pro again opens that project, and the
// external menu shows the manual.
TEST_F(PackageE2eTest, NewWriterGetsFromTheInstallationToAFirstChapter) {
  const fs::path programs = home_ / "zweig", batch = home_ / "zweig", projects = home_ / "projects";
  ASSERT_TRUE(Install(programs, batch, projects));
  const std::string pro = ShellQuote((batch / "pro").string());
  {
    TmuxTerminal term;
    ASSERT_TRUE(Start(term, home_, pro));
    ASSERT_TRUE(AwaitText(term, "Die K\u00f6nigin"));
    // The shipped zweig.ini names the keys on the status line.
    ASSERT_TRUE(Await(term, "the key hint", [](const Screen& s) {
      return s.Row(24).find("F1 Hilfe") != std::string::npos;
    }));
    // Datei-Menü, Projekt anlegen (the example counts as unsaved after the
    // tree view), the name typed over the one offered.
    term.Keys({"Escape"});
    ASSERT_TRUE(AwaitText(term, " Haupt-Men\u00fc "));
    term.Keys({"d", "a"});
    ASSERT_TRUE(AwaitText(term, "Wirklich Anlegen (J/N)?"));
    term.Keys({"j"});
    ASSERT_TRUE(AwaitText(term, "Projekt-Name"));
    term.Type("Roman");
    term.Keys({"Enter"});
    ASSERT_TRUE(AwaitGone(term, "Projekt-Name"));
    term.Keys({"a", "p"});
    ASSERT_TRUE(Await(term, "the new project's tree", [](const Screen& s) {
      return s.Contains(" Projekt-Baum ") && s.Row(2).find("ROMAN") != std::string::npos;
    }));
    term.Keys({"F1"});
    ASSERT_TRUE(AwaitText(term, "Begriff einf\u00fcgen: (K)apitel oder (U)nterkapitel"));
    ASSERT_TRUE(AwaitText(term, "Text des Begriffs im Editor bearbeiten"));
    term.Keys({"Escape"});
    ASSERT_TRUE(AwaitGone(term, " Tasten im Projekt-Baum "));
    term.Keys({"e"});
    ASSERT_TRUE(AwaitText(term, "(K)apitel oder (U)nterkapitel?"));
    term.Keys({"u"});
    ASSERT_TRUE(AwaitText(term, "Info-Text"));
    term.Type("Erstes Kapitel");
    term.Keys({"Enter"});
    ASSERT_TRUE(AwaitText(term, "\u2514\u2500\u2500\u2500Erstes Kapitel"));
    // The chapter has its file already: D opens the text at once.
    term.Keys({"d"});
    ASSERT_TRUE(AwaitText(term, " ERSTESKA.TXT "));
    term.Type("Es war einmal.");
    ASSERT_TRUE(AwaitText(term, "Es war einmal."));
    term.Keys({"Escape"});
    ASSERT_TRUE(AwaitText(term, "Speichern (J/N)?"));
    term.Keys({"j"});
    ASSERT_TRUE(AwaitGone(term, "Speichern (J/N)?"));
    term.Keys({"Escape"});
    ASSERT_TRUE(AwaitText(term, " Haupt-Men\u00fc "));
    term.Keys({"d", "s"});
    ASSERT_TRUE(AwaitGone(term, "Projekt speichern"));
    term.Keys({"b"});
    ASSERT_TRUE(AwaitText(term, "ZW-ENDE 0"));
  }
  EXPECT_EQ(ReadBytes(projects / "ERSTESKA.TXT"), "Es war einmal.");
  EXPECT_TRUE(fs::exists(projects / "ROMAN.TRE"));

  TmuxTerminal term;
  ASSERT_TRUE(Start(term, home_, pro));
  ASSERT_TRUE(Await(term, "the writer's project again", [](const Screen& s) {
    return s.Contains(" Projekt-Baum ") && s.Row(2).find("ROMAN") != std::string::npos &&
           s.Contains("Erstes Kapitel") && !s.Contains(" Warnung ");
  }));
  // Esc E H: the manual from the external menu, in zwshow; Esc back.
  term.Keys({"Escape"});
  ASSERT_TRUE(AwaitText(term, " Haupt-Men\u00fc "));
  term.Keys({"e"});
  ASSERT_TRUE(AwaitText(term, " Extern-Men\u00fc "));
  term.Keys({"h"});
  ASSERT_TRUE(Await(term, "the manual in zwshow", [](const Screen& s) {
    return s.Row(0).starts_with(" ZWEIGWERK-SHOW") && s.Row(2).find("DOKU") != std::string::npos;
  }));
  term.Keys({"Escape"});
  ASSERT_TRUE(Await(term, "zweig again", [](const Screen& s) {
    return s.Row(0).starts_with(" ZWEIGWERK ") && s.Contains(" Haupt-Men\u00fc ");
  }));
  // The visit to the tree view counts as a change, as ever.
  term.Keys({"b"});
  ASSERT_TRUE(AwaitText(term, "Wirklich Aufh\u00f6ren (J/N)?"));
  term.Keys({"j"});
  ASSERT_TRUE(AwaitText(term, "ZW-ENDE 0"));
}

}  // namespace
