// Drives a program in a real terminal: a private tmux server with one
// detached 80x25 session. Keys go in with send-keys; the screen comes back
// from capture-pane as UTF-8 text with its colours.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// The colours and flags of one cell as the terminal shows them.
struct CellStyle {
  int fg = -1;  // -1 default, 0-255 palette, 0x1000000 | rgb for direct colour
  int bg = -1;
  unsigned flags = 0;  // bit n set: SGR attribute n (1 bold ... 9 strike)

  bool operator==(const CellStyle&) const = default;
};

struct Cell {
  std::string glyph = " ";  // one character in UTF-8
  CellStyle style;
};

// A captured screen: rows of cells, 0-based.
class Screen {
 public:
  // Parses the output of capture-pane -p -e (SGR sequences between glyphs;
  // the style carries over from one row to the next).
  static Screen Parse(const std::string& captured);

  int Rows() const { return static_cast<int>(rows_.size()); }
  // The text of a row with trailing blanks removed.
  std::string Row(int row) const;
  // All rows, one per line.
  std::string Text() const;
  bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }
  // The first row that contains text, or -1.
  int FindRow(const std::string& text) const;
  // A cell outside the captured text is a blank in the default style.
  const Cell& At(int row, int column) const;

 private:
  std::vector<std::vector<Cell>> rows_;
};

struct CommandResult {
  int status = -1;     // exit status, or -1 when the program could not run
  std::string output;  // standard output and standard error
};

// Runs argv (searched in PATH) with stdin from /dev/null and without TMUX in
// its environment, so that it never talks to a tmux the tests run in.
CommandResult RunCommand(const std::vector<std::string>& argv);

// Quotes text for sh.
std::string ShellQuote(const std::string& text);

class TmuxTerminal {
 public:
  static bool Available();

  // A server on a socket of its own; nothing runs until Start.
  TmuxTerminal();
  // Kills this server (and with it whatever still runs in its pane).
  ~TmuxTerminal();
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  // Starts the shell command in a new 80x25 session in folder; true when the
  // session is up.
  bool Start(const std::string& folder, const std::string& shellCommand);
  // Key names as send-keys takes them ("Enter", "Down", "Escape", "b").
  void Keys(const std::vector<std::string>& keys);
  // Text typed literally (UTF-8).
  void Type(const std::string& text);
  // Text pasted as a terminal pastes it (UTF-8; "\n" line ends arrive as
  // CR), bracketed when the program asked for that.
  void Paste(const std::string& text);
  // Mouse reports as a terminal sends them ("\x1b[<0;10;5M": the left
  // button pressed on column 10, row 5 of the pane), typed into a tmux
  // client attached for the purpose in a pseudo terminal of 80x26 (the
  // pane and tmux's status line), with tmux's mouse option on: tmux takes
  // them as that terminal's mouse and hands them on to the program in the
  // form the program asked for, as with a user's mouse. False when no
  // client could be attached.
  bool Mouse(const std::string& reports);
  Screen Capture();
  // A tmux format of the pane, such as "#{pane_width}".
  std::string PaneFormat(const std::string& format);

  // Captures the screen until condition holds (true) or the timeout passes
  // (false); last gets the screen seen last.
  bool WaitFor(const std::function<bool(const Screen&)>& condition, Screen& last,
               std::chrono::seconds timeout = std::chrono::seconds(10));

 private:
  CommandResult Tmux(std::vector<std::string> args);

  std::string socket_;
  std::string socketPath_;
};
