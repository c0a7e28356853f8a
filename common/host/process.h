// Running other programs with the terminal handed over and taken back.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The exit code of one of our programs when its run failed (a wrong call
// that shows the usage text included); a run that did its work ends with 0.
constexpr int kExitFailed = 1;

struct ProgramRun {
  bool started = false;  // false: not found or not executable (exec failed)
  int exitCode = 0;      // the program's own exit code (never an error)
};

// Runs program (looked up in PATH when it has no "/") with the argument
// vector args (argv[1..]), in the foreground: the terminal is handed over
// before and taken back (repainted) afterwards. No shell is involved.
// Program and arguments are the host's bytes: text of the programs goes
// there in UTF-8 (Cp437ToHostName), a file as ResolvePath finds it.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args);

// Tests: replace the real runner; the hook gets program and args. nullptr
// restores the real one.
using ProgramRunner =
    std::function<ProgramRun(const std::string&, const std::vector<std::string>&)>;
void SetProgramRunnerForTests(ProgramRunner runner);

// A program run without the terminal, its output taken by the caller.
struct CapturedRun {
  bool started = false;  // false: not found or not executable (exec failed)
  int exitCode = 0;      // the program's own exit code; 128 + the signal that ended it
};
using OutputSink = std::function<bool(std::string_view)>;
// Runs program (looked up in PATH when it has no "/") with args, the
// terminal left as it is and no shell involved. Standard input reads the
// open file inputFd from its current offset (-1: an empty input); standard
// output goes to output piece by piece, standard error to errors (nullptr
// for either: thrown away). When output returns false, the rest is not
// wanted: the program is ended (SIGTERM) and its exit code tells so.
CapturedRun RunCapturing(const std::string& program, const std::vector<std::string>& args,
                         int inputFd, const OutputSink& output, const OutputSink& errors);

// Quotes text for the POSIX shell as one word ('...' with ' as '\'').
std::string ShellQuote(const std::string& text);

// Runs program (looked up in PATH) quietly, without the terminal: input is
// its standard input, at most outputLimit bytes of its standard output come
// back in output, its errors go nowhere, and every name of env
// ("NAME=value") is set for it. Waits for it at most seconds. True when it
// ran and ended with exit code 0.
bool RunQuietly(const std::string& program, const std::vector<std::string>& args,
                const std::string& input, std::string& output,
                const std::vector<std::string>& env = {}, int seconds = 30,
                std::size_t outputLimit = 64 * 1024);
