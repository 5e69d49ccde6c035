// przelicz in a real terminal (tmux, 80 x 25): the absent-table window where and how it
// should be, a key ending its wait at once, and the terminal as a user expects it after.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <thread>

#include "e2e_support.h"

namespace przelicz::e2e {
namespace {

std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

bool eventually(const std::function<bool()>& condition, int seconds = 30) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

// przelicz started by a shell in a tmux server of our own, in `dir`; the shell writes the
// exit code to `status` and keeps the pane open.
class PrzeliczInTmux {
 public:
  explicit PrzeliczInTmux(const std::string& dir) : dir_(dir) {
    socket_ = "przelicz-run-" + std::to_string(getpid());
    std::string script = "cd " + quote(dir) + " && " + quote(PRZELICZ_BINARY) +
                         "; echo $? > status; exec sleep 600";
    tmux("new-session -d -x 80 -y 25 " + quote("sh -c " + quote(script)));
  }
  ~PrzeliczInTmux() { tmux("kill-server"); }

  std::string tmux(const std::string& args) const {
    return shell("env -u TMUX tmux -u -L " + socket_ + " -f /dev/null " + args + " 2>&1");
  }
  std::vector<std::string> rows(bool colours = false) const {
    std::stringstream s(tmux(std::string("capture-pane -p ") + (colours ? "-e " : "") + "-t 0"));
    std::vector<std::string> out;
    for (std::string line; std::getline(s, line);) out.push_back(line);
    out.resize(25);
    return out;
  }
  std::string cursorFlag() const {
    std::string v = tmux("display -p -t 0 '#{cursor_flag}'");
    return v.substr(0, v.find('\n'));
  }
  bool finished() const { return !readFile(dir_ + "/status").empty(); }
  std::string status() const {
    std::string s = readFile(dir_ + "/status");
    return s.substr(0, s.find('\n'));
  }

 private:
  std::string dir_, socket_;
};

TEST(RunTerminalTest, AbsentTableWindowThenAKeyEndsItAtOnce) {
  TempDir dir;
  PrzeliczInTmux run(dir.path());
  ASSERT_TRUE(eventually([&] { return run.rows()[17].find("NIE brak as.dbf") != std::string::npos; }));
  auto start = std::chrono::steady_clock::now();

  std::vector<std::string> rows = run.rows();
  // Columns count in cells; the frame characters are multi-byte in UTF-8.
  auto cells = [](const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
      unsigned char c = utf8[i];
      size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      out += static_cast<char32_t>(c);
      i += n;
    }
    return out;
  };
  for (int r = 15; r <= 19; ++r) {
    std::u32string row = cells(rows[r]);
    ASSERT_GE(row.size(), 73u) << r;
    EXPECT_EQ(row.find_first_not_of(U' '), 30u) << r;
    EXPECT_EQ(row.size(), 73u) << r;
  }
  EXPECT_EQ(rows[15].substr(30, 3), "╔");
  EXPECT_EQ(rows[19].substr(30, 3), "╚");
  EXPECT_EQ(rows[17].substr(30 + 3 + 13, 15), "NIE brak as.dbf");  // column 44
  // Frame bright white on red, message bright red.
  std::vector<std::string> coloured = run.rows(true);
  EXPECT_NE(coloured[15].find("\x1b[97m\x1b[41m╔"), std::string::npos) << coloured[15];
  EXPECT_NE(coloured[17].find("\x1b[91mNIE brak as.dbf"), std::string::npos) << coloured[17];

  run.tmux("send-keys -t 0 x");
  ASSERT_TRUE(eventually([&] { return run.finished(); }));
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::seconds(4));  // not the full five seconds
  EXPECT_EQ(run.status(), "0");
  // A blank screen and a visible cursor.
  for (const std::string& row : run.rows()) EXPECT_EQ(row.find_first_not_of(' '), std::string::npos) << row;
  EXPECT_EQ(run.cursorFlag(), "1");
}

}  // namespace
}  // namespace przelicz::e2e
