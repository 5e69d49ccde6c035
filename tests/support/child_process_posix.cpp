/*
 * Runs a program through fork and execve with pipes on its standard streams. The constructor
 * leaves the test's pipe ends and the child's pid in State; the reading and writing methods use
 * the former, kill and wait the latter. A descriptor of -1 is closed or was never opened. Reading
 * output to its end does not reap the child: the exit code comes from wait, which stores it for
 * later calls.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "support/child_process.h"

namespace przelicz::testing {

struct ChildProcess::State {
  pid_t pid = -1;
  int input = -1, output = -1, error = -1;
  bool collected = false;
  int exitCode = -1;
};

namespace {

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

ChildProcess::ChildProcess(const ChildOptions& options) : state_(std::make_unique<State>()) {
  int in[2] = {-1, -1}, out[2], err[2];
  // Close-on-exec drops the child's spare copies of the pipe ends at execve; the copies dup2 puts
  // on 0, 1 and 2 do not carry the flag and survive.
  if (options.inputPipe && pipe2(in, O_CLOEXEC) != 0) in[0] = in[1] = -1;
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
  // Everything the child needs is prepared before the fork.
  std::vector<std::string> envStrings = {"PATH=/usr/bin:/bin", "LANG=C"};
  envStrings.insert(envStrings.end(), options.env.begin(), options.env.end());
  std::vector<char*> env, argv;
  // These pointers lead into the strings, so neither string vector may change from here to execve.
  for (auto& s : envStrings) env.push_back(s.data());
  env.push_back(nullptr);
  std::vector<std::string> args = options.argv;
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    if (!options.shareConsole) setsid();  // no controlling terminal
    int input = in[0] >= 0 ? in[0] : open("/dev/null", O_RDONLY);
    dup2(input, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) _exit(127);
    execve(argv[0], argv.data(), env.data());
    // _exit, unlike exit, does not flush the stdio buffers copied from the test, which would print
    // their text twice.
    _exit(127);
  }
  state_->pid = pid;
  // While the test held a write end itself, reading would never see the end of the output.
  closeFd(in[0]);
  closeFd(out[1]);
  closeFd(err[1]);
  state_->input = in[1];
  state_->output = out[0];
  state_->error = err[0];
}

ChildProcess::~ChildProcess() {
  if (state_->pid > 0 && !state_->collected) {
    kill();
    wait();
  }
  closeFd(state_->input);
  closeFd(state_->output);
  closeFd(state_->error);
}

void ChildProcess::collectOutput(int timeoutMs, std::string& out, std::string& err) {
  // One poll watches both streams, so a program filling one pipe is not stuck while the other is
  // read. poll skips negative descriptors, which is how a finished stream drops out.
  pollfd fds[2] = {{state_->output, POLLIN, 0}, {state_->error, POLLIN, 0}};
  int open = (fds[0].fd >= 0) + (fds[1].fd >= 0);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (open > 0) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count());
    if (left <= 0) {
      kill();
      break;
    }
    // A timeout or an interrupted call goes back to the deadline check.
    if (poll(fds, 2, left) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? out : err).append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

std::string ChildProcess::readLine() {
  std::string line;
  char c;
  while (state_->output >= 0) {
    // One byte at a time, so that whatever follows the line break stays in the pipe for the next
    // read.
    ssize_t n = read(state_->output, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    line += c;
  }
  return line;
}

void ChildProcess::writeInput(const std::string& text) {
  size_t done = 0;
  while (state_->input >= 0 && done < text.size()) {
    ssize_t n = ::write(state_->input, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

void ChildProcess::closeInput() { closeFd(state_->input); }

void ChildProcess::kill() {
  if (state_->pid > 0 && !state_->collected) ::kill(state_->pid, SIGKILL);
}

int ChildProcess::wait() {
  if (state_->pid <= 0) return 127;
  if (state_->collected) return state_->exitCode;
  int status = 0;
  while (waitpid(state_->pid, &status, 0) < 0 && errno == EINTR) {
  }
  state_->collected = true;
  // Signals lie above the exit codes 0 to 255: SIGKILL (9) gives 265.
  state_->exitCode = WIFEXITED(status)     ? WEXITSTATUS(status)
                     : WIFSIGNALED(status) ? 256 + WTERMSIG(status)
                                           : -1;
  return state_->exitCode;
}

int64_t ChildProcess::id() const { return state_->pid; }

}  // namespace przelicz::testing
