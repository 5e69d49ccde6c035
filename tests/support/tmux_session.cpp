/*
 * Drives a private tmux server through shell commands. Each session method goes through tmux(),
 * which names the session's own socket and returns the output, error messages included. The free
 * functions quote arguments, wait for the screen to change and cut rows by character.
 */
#include "support/tmux_session.h"

#include <chrono>
#include <sstream>
#include <thread>

namespace przelicz::testing {

// A quote inside closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool eventually(const std::function<bool()>& condition, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One last check counts a condition that came true during the final sleep.
  return condition();
}

bool tmuxInstalled() { return !shellOutput("command -v tmux").empty(); }

TmuxSession::TmuxSession(const std::string& tag, const std::string& script)
    : socketFolder_("przelicz-tmux-" + tag + "-"), socket_(socketFolder_.file("socket")) {
  // Quoted twice: the inner layer is for the sh in the pane, the outer for the shell that runs
  // tmux.
  tmux("new-session -d -x 80 -y 25 " + shellQuote("sh -c " + shellQuote(script)));
}

// The server ends before the members go, while the socket's folder still exists.
TmuxSession::~TmuxSession() { tmux("kill-server"); }

std::string TmuxSession::tmux(const std::string& args) const {
  // -f /dev/null: no user configuration; env -u TMUX: also from inside a tmux session.
  return shellOutput("env -u TMUX tmux -u -S " + shellQuote(socket_) + " -f /dev/null " + args +
                     " 2>&1");
}

std::vector<std::string> TmuxSession::screen(bool colours) const {
  std::stringstream s(tmux(std::string("capture-pane -p ") + (colours ? "-e " : "") + "-t 0"));
  std::vector<std::string> rows;
  for (std::string line; std::getline(s, line);) rows.push_back(line);
  // Callers can index all 25 rows even when tmux printed fewer lines.
  rows.resize(25);
  return rows;
}

std::string TmuxSession::pane(const std::string& format) const {
  std::string v = tmux("display -p -t 0 " + shellQuote(format));
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
  return v;
}

void TmuxSession::keys(const std::string& args) const { tmux("send-keys -t 0 " + args); }

namespace {
size_t sequenceLength(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}
}  // namespace

size_t cellCount(const std::string& utf8) {
  size_t n = 0;
  for (size_t i = 0; i < utf8.size(); i += sequenceLength(utf8[i])) ++n;
  return n;
}

// Steps over whole characters, so none is split: cell 1 of "aéb" starts at byte 1 and ends before
// byte 3. A range past the end of the row is cut short.
std::string cells(const std::string& utf8, size_t from, size_t count) {
  size_t i = 0;
  for (size_t cell = 0; cell < from && i < utf8.size(); ++cell) i += sequenceLength(utf8[i]);
  size_t end = i;
  for (size_t cell = 0; cell < count && end < utf8.size(); ++cell) end += sequenceLength(utf8[end]);
  return utf8.substr(i, end - i);
}

}  // namespace przelicz::testing
