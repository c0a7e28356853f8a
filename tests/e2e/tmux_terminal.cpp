/*
 * Runs tmux as a child process for every operation and turns what it prints into screens the tests
 * can query. Each terminal object has a socket name of its own, and its commands all go through
 * one helper that adds that name before RunCommand spawns tmux and collects its output. Start has
 * to come first, because keys, pastes and captures act on the session it creates. Input is sent
 * without waiting for the program to react, so callers poll with WaitFor, which captures and
 * parses the screen again and again until their condition holds.
 */
#include "tests/e2e/tmux_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

// Applies the parameters of one SGR sequence to style.
void ApplySgr(CellStyle& style, const std::vector<int>& params) {
  // A bare ESC[m has no parameters and means the same as 0: reset everything.
  if (params.empty()) {
    style = CellStyle{};
    return;
  }
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int p = params[i];
    // 38;5;n and 38;2;r;g;b (48 for the background).
    if ((p == 38 || p == 48) && i + 1 < params.size()) {
      int colour = -1;
      if (params[i + 1] == 5 && i + 2 < params.size()) {
        colour = params[i + 2];
        i += 2;
      } else if (params[i + 1] == 2 && i + 4 < params.size()) {
        // Bit 24 keeps direct colours apart from palette numbers: 38;2;255;128;0 gives 0x1FF8000,
        // and direct black is 0x1000000, not palette entry 0.
        colour = 0x1000000 | (params[i + 2] << 16) | (params[i + 3] << 8) | params[i + 4];
        i += 4;
      }
      (p == 38 ? style.fg : style.bg) = colour;
      // The colour's own parameters were skipped above; otherwise the 5 in 38;5;n would be taken
      // for the blink attribute.
      continue;
    }
    if (p == 0) {
      style = CellStyle{};
    } else if (p >= 1 && p <= 9) {
      style.flags |= 1u << p;
    } else if (p == 22) {
      // 22 ends both bold (1) and faint (2); neither has an off code of its own.
      style.flags &= ~((1u << 1) | (1u << 2));
    } else if (p >= 23 && p <= 29) {
      // The off code is the attribute plus 20: 24 clears bit 4, underline.
      style.flags &= ~(1u << (p - 20));
    } else if (p >= 30 && p <= 37) {
      style.fg = p - 30;
    } else if (p == 39) {
      style.fg = -1;
    } else if (p >= 40 && p <= 47) {
      style.bg = p - 40;
    } else if (p == 49) {
      style.bg = -1;
    } else if (p >= 90 && p <= 97) {
      // Bright colours follow the eight normal ones in the palette: 91 becomes 9.
      style.fg = p - 90 + 8;
    } else if (p >= 100 && p <= 107) {
      style.bg = p - 100 + 8;
    }
  }
}

// A stray continuation byte (0x80 to 0xBF) counts as one, so the parser always moves forward.
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

Screen Screen::Parse(const std::string& captured) {
  Screen screen;
  screen.rows_.emplace_back();
  CellStyle style;
  std::size_t i = 0;
  while (i < captured.size()) {
    const unsigned char c = static_cast<unsigned char>(captured[i]);
    if (c == '\n') {
      screen.rows_.emplace_back();
      ++i;
    } else if (c == 0x1B && i + 1 < captured.size() && captured[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < captured.size() && (captured[end] < 0x40 || captured[end] > 0x7E)) ++end;
      // Only SGR sequences change the style; other control sequences are skipped without leaving a
      // cell.
      if (end < captured.size() && captured[end] == 'm') {
        std::vector<int> params;
        std::stringstream in(captured.substr(i + 2, end - i - 2));
        std::string part;
        while (std::getline(in, part, ';')) params.push_back(part.empty() ? 0 : std::stoi(part));
        ApplySgr(style, params);
      }
      // For a sequence cut off by the end of the input this lands past the end, which finishes the
      // loop.
      i = end + 1;
    } else {
      const std::size_t n = std::min(Utf8Length(c), captured.size() - i);
      screen.rows_.back().push_back(Cell{captured.substr(i, n), style});
      i += n;
    }
  }
  if (screen.rows_.back().empty()) screen.rows_.pop_back();  // after the final newline
  return screen;
}

std::string Screen::Row(int row) const {
  std::string text;
  if (row < 0 || row >= Rows()) return text;
  for (const Cell& cell : rows_[row]) text += cell.glyph;
  // In a row of blanks nothing is found, and npos + 1 wraps to 0, giving an empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string Screen::Text() const {
  std::string text;
  // Every row ends in a newline, the last one too, so Contains can match a line's end or span
  // rows: "ZW-ENDE 0\n". FindRow looks at one row at a time and cannot.
  for (int row = 0; row < Rows(); ++row) text += Row(row) + "\n";
  return text;
}

int Screen::FindRow(const std::string& text) const {
  for (int row = 0; row < Rows(); ++row) {
    if (Row(row).find(text) != std::string::npos) return row;
  }
  return -1;
}

// The reference points into this screen or to the shared blank, so it must not outlive the screen.
const Cell& Screen::At(int row, int column) const {
  static const Cell blank;
  if (row < 0 || row >= Rows() || column < 0) return blank;
  const auto& cells = rows_[row];
  return column < static_cast<int>(cells.size()) ? cells[column] : blank;
}

CommandResult RunCommand(const std::vector<std::string>& argv) {
  CommandResult result;
  int fds[2];
  if (pipe(fds) != 0) return result;

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    // The equals sign is part of the match, so variables such as TMUX_TMPDIR are kept.
    if (std::strncmp(*e, "TMUX=", 5) != 0) env.push_back(*e);
  }
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held the write end open, the read loop below would never see the end of the
  // output.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return result;
  }
  char buffer[4096];
  ssize_t n;
  // Output is read to its end before waitpid: a child blocked on a full pipe would never exit.
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) result.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // posix_spawnp reports a missing program as exit code 127 of the child.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // A program that itself exits with 127 is therefore also reported as -1, as is one ended by a
  // signal.
  if (result.status == 127) result.status = -1;
  return result;
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

bool TmuxTerminal::Available() {
  return RunCommand({"tmux", "-V"}).status == 0;
}

TmuxTerminal::TmuxTerminal() {
  static std::atomic<int> counter{0};
  // The pid separates test processes running at once, the counter the terminals within one
  // process.
  socket_ = "zw-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

TmuxTerminal::~TmuxTerminal() {
  Tmux({"kill-server"});
  // The server leaves its socket file behind.
  if (!socketPath_.empty()) unlink(socketPath_.c_str());
}

CommandResult TmuxTerminal::Tmux(std::vector<std::string> args) {
  // The empty configuration keeps the user's own tmux settings from changing keys or screen.
  args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
  return RunCommand(args);
}

bool TmuxTerminal::Start(const std::string& folder, const std::string& shellCommand) {
  if (Tmux({"new-session", "-d", "-x", "80", "-y", "25", "-c", folder, shellCommand}).status != 0) {
    return false;
  }
  // Asked now because the destructor needs the path after the server is gone and can no longer
  // answer.
  socketPath_ = PaneFormat("#{socket_path}");
  return true;
}

void TmuxTerminal::Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

void TmuxTerminal::Type(const std::string& text) {
  // With -l the word "Enter" is typed as five letters instead of pressing the key.
  Tmux({"send-keys", "-l", text});
}

void TmuxTerminal::Paste(const std::string& text) {
  // The -- lets the text begin with a dash.
  Tmux({"set-buffer", "-b", "zw-paste", "--", text});
  Tmux({"paste-buffer", "-p", "-d", "-b", "zw-paste"});
}

bool TmuxTerminal::Mouse(const std::string& reports) {
  Tmux({"set-option", "-g", "mouse", "on"});
  const std::string session = PaneFormat("#{session_name}");
  int master = -1;
  winsize size{};
  size.ws_row = 26;
  size.ws_col = 80;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return false;
  if (pid == 0) {
    // tmux refuses to attach from inside another session when this is set.
    unsetenv("TMUX");
    setenv("TERM", "xterm-256color", 1);
    execlp("tmux", "tmux", "-L", socket_.c_str(), "-f", "/dev/null", "attach-session", "-t",
           session.c_str(), static_cast<char*>(nullptr));
    // _exit skips the exit handlers and stream flushing that the forked copy inherited from the
    // test process.
    _exit(127);
  }
  // Reads what the client draws (it would stop when its terminal is full)
  // for the given time, or until it has gone.
  auto drain = [master](std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    char buffer[4096];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return true;
      pollfd p{master, POLLIN, 0};
      // Once the client has closed its side, poll wakes up and read fails or returns 0, so false
      // means the client has gone.
      if (poll(&p, 1, static_cast<int>(left)) > 0 && read(master, buffer, sizeof buffer) <= 0) {
        return false;
      }
    }
  };
  bool attached = false;
  // Up to 100 rounds of 50 ms, about five seconds plus the queries, with the client's output read
  // in between.
  for (int i = 0; i < 100 && !attached; ++i) {
    if (!drain(std::chrono::milliseconds(50))) break;
    attached = PaneFormat("#{session_attached}") != "0";
  }
  if (attached) {
    drain(std::chrono::milliseconds(200));  // the client has set its terminal up
    const ssize_t written = write(master, reports.data(), reports.size());
    attached = written == static_cast<ssize_t>(reports.size());
    drain(std::chrono::milliseconds(200));
  }
  Tmux({"detach-client", "-s", session});
  // Ends early once the client has gone; two seconds is only the limit.
  drain(std::chrono::milliseconds(2000));
  close(master);
  // The child has not been reaped yet, so the pid still belongs to it even if it has exited, and
  // the waitpid below cannot hang on a stuck client.
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return attached;
}

Screen TmuxTerminal::Capture() {
  return Screen::Parse(Tmux({"capture-pane", "-p", "-e"}).output);
}

std::string TmuxTerminal::PaneFormat(const std::string& format) {
  std::string value = Tmux({"display-message", "-p", format}).output;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

bool TmuxTerminal::WaitFor(const std::function<bool(const Screen&)>& condition, Screen& last,
                           std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    last = Capture();
    if (condition(last)) return true;
    // Checked after the condition, so even a zero timeout looks at the screen once, and last holds
    // the very screen that was judged.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}
