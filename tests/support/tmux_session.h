// A program of ours in a real terminal: a tmux server of its own (80 x 25) whose one pane
// runs a shell script; keys go in with send-keys and the screen comes out with capture-pane.
// The server's socket lies in a temporary folder of the session, removed with it: tmux
// leaves its sockets behind when the server ends.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/shell_commands.h"
#include "support/temp_folder.h"

namespace przelicz::testing {

// `s` in single quotes for sh.
std::string shellQuote(const std::string& s);

// Polls `condition` every 50 ms until it holds or `seconds` pass: a loaded machine may be
// slow, but never that slow.
bool eventually(const std::function<bool()>& condition, int seconds = 30);

bool tmuxInstalled();

class TmuxSession {
 public:
  // Starts `script` (sh syntax) in a new server whose socket lies in a temporary folder named
  // after `tag`.
  explicit TmuxSession(const std::string& tag, const std::string& script);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Any tmux command on this server; its output.
  std::string tmux(const std::string& args) const;
  // The 25 rows of the pane as UTF-8 text; with colours, with the SGR sequences of each cell.
  std::vector<std::string> screen(bool colours = false) const;
  // A pane format such as "#{cursor_flag}", expanded.
  std::string pane(const std::string& format) const;
  // send-keys arguments, e.g. "Enter" or "-l t".
  void keys(const std::string& args) const;

 private:
  TempFolder socketFolder_;
  std::string socket_;
};

// A temporary folder for the notes that a program in the pane leaves (its log, its exit
// status), removed with its contents at the end.
class NotesFolder : public TempFolder {
 public:
  explicit NotesFolder(const std::string& tag) : TempFolder("przelicz-" + tag + "-") {}
  // The path of the note `name` in the folder.
  std::string path(const std::string& name) const { return file(name); }
  // The whole of a note, or "" while it does not exist.
  std::string read(const std::string& name) const { return readWholeFile(file(name)); }
};

// The number of terminal cells of a UTF-8 row (every character one cell).
size_t cellCount(const std::string& utf8);
// The UTF-8 bytes of cells [from, from + count) of a row.
std::string cells(const std::string& utf8, size_t from, size_t count);

}  // namespace przelicz::testing
