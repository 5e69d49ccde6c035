/*
 * Runs a program through CreateProcessA with inheritable handles as its standard streams. The
 * constructor builds the command line and environment block, starts the program and keeps the
 * test's pipe ends and the process handle in State. Output is drained by two threads while the
 * calling thread watches the time limit. wait stores the exit code and sets `collected`, after
 * which kill does nothing and further waits return the stored code.
 */
#include <cstdlib>
#include <thread>

#include "platform/windows/win32_api.h"
#include "support/child_process.h"

namespace przelicz::testing {

struct ChildProcess::State {
  HANDLE process = nullptr;
  DWORD id = 0;
  HANDLE input = nullptr, output = nullptr, error = nullptr;
  bool collected = false;
  int exitCode = -1;
};

namespace {

void closeHandle(HANDLE& h) {
  // Both values can mean "no handle": CreateFileA fails with INVALID_HANDLE_VALUE, while State
  // starts from null.
  if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  h = nullptr;
}

// One argument as the C runtime of the child splits its command line again.
std::string quoted(const std::string& arg) {
  // An empty argument needs its quotes too, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote: there each is doubled and one more escapes the
    // quote, so one backslash and a quote become three and a quote. Before other characters they
    // stay as they are.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

// The clean environment: what a Windows program needs to start and find its temporary
// folder, taken from ours, and the test's additions.
std::string environmentBlock(const std::vector<std::string>& additions) {
  // Each entry ends in a null character and one more null ends the block. Variables the test
  // itself lacks are left out.
  std::string block;
  for (const char* name : {"SystemRoot", "SystemDrive", "windir", "PATH", "TEMP", "TMP"}) {
    if (const char* value = std::getenv(name)) block += std::string(name) + "=" + value + '\0';
  }
  for (const std::string& entry : additions) block += entry + '\0';
  return block + '\0';
}

HANDLE inheritableNull(DWORD access) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileA("NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0,
                     nullptr);
}

// A pipe whose one end the child inherits: `childReads` tells which.
bool makePipe(HANDLE& ours, HANDLE& theirs, bool childReads) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &sa, 0)) return false;
  ours = childReads ? write : read;
  theirs = childReads ? read : write;
  // Both ends are created inheritable, so ours is taken back. A child holding the write end of its
  // own input would never see that input end.
  SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
  return true;
}

// Once the last write end is closed and the pipe is empty, ReadFile fails, which ends the loop.
void drain(HANDLE pipe, std::string& into) {
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buf, sizeof buf, &got, nullptr) && got > 0) into.append(buf, got);
}

}  // namespace

ChildProcess::ChildProcess(const ChildOptions& options) : state_(std::make_unique<State>()) {
  HANDLE childIn = nullptr, childOut = nullptr, childErr = nullptr;
  if (options.inputPipe) {
    makePipe(state_->input, childIn, true);
  } else {
    childIn = inheritableNull(GENERIC_READ);
  }
  makePipe(state_->output, childOut, false);
  makePipe(state_->error, childErr, false);

  std::string commandLine;
  for (const std::string& arg : options.argv) {
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += quoted(arg);
  }
  std::string env = environmentBlock(options.env);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childIn;
  startup.hStdOutput = childOut;
  startup.hStdError = childErr;
  PROCESS_INFORMATION info{};
  // DETACHED_PROCESS: no console at all, as a scheduled job runs.
  const DWORD flags = options.shareConsole ? 0 : DETACHED_PROCESS;
  if (CreateProcessA(options.argv.at(0).c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags,
                     env.data(), options.dir.empty() ? nullptr : options.dir.c_str(), &startup,
                     &info)) {
    state_->process = info.hProcess;
    state_->id = info.dwProcessId;
    CloseHandle(info.hThread);
  } else {
    // Marked as collected, a program that did not start makes wait return 127 at once and leaves
    // kill and the destructor no process to act on.
    state_->collected = true;
    state_->exitCode = 127;
  }
  // Only the child keeps its ends: reading sees the end of the output when it ends.
  closeHandle(childIn);
  closeHandle(childOut);
  closeHandle(childErr);
}

ChildProcess::~ChildProcess() {
  if (state_->process && !state_->collected) {
    kill();
    wait();
  }
  closeHandle(state_->process);
  closeHandle(state_->input);
  closeHandle(state_->output);
  closeHandle(state_->error);
}

void ChildProcess::collectOutput(int timeoutMs, std::string& out, std::string& err) {
  // Both pipes are read while the program runs, so that it never waits on a full pipe.
  std::string outText, errText;
  // Each thread fills a string of its own, so no lock is needed; the results are appended only
  // after both joins.
  std::thread outReader([&] { drain(state_->output, outText); });
  std::thread errReader([&] { drain(state_->error, errText); });
  if (state_->process && !state_->collected &&
      WaitForSingleObject(state_->process, static_cast<DWORD>(timeoutMs)) == WAIT_TIMEOUT) {
    // This has to come before the joins: the drains go on until the write ends are closed, and
    // ending the program closes its own.
    kill();
  }
  outReader.join();
  errReader.join();
  out += outText;
  err += errText;
}

std::string ChildProcess::readLine() {
  std::string line;
  char c;
  DWORD got = 0;
  while (state_->output && ReadFile(state_->output, &c, 1, &got, nullptr) && got == 1) {
    if (c == '\n') break;
    // Carriage returns are dropped wherever they stand, so a line ending in CR LF reads the same
    // as one ending in LF.
    if (c != '\r') line += c;
  }
  return line;
}

void ChildProcess::writeInput(const std::string& text) {
  DWORD written = 0;
  if (state_->input)
    WriteFile(state_->input, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void ChildProcess::closeInput() { closeHandle(state_->input); }

void ChildProcess::kill() {
  // The 1 becomes the exit code, so a killed program looks like one that returned 1.
  if (state_->process && !state_->collected) TerminateProcess(state_->process, 1);
}

int ChildProcess::wait() {
  if (state_->collected) return state_->exitCode;
  // The exit code is final only once the process has ended; asked earlier, GetExitCodeProcess
  // would report STILL_ACTIVE (259).
  WaitForSingleObject(state_->process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(state_->process, &code);
  state_->collected = true;
  state_->exitCode = static_cast<int>(code);
  return state_->exitCode;
}

int64_t ChildProcess::id() const { return state_->id; }

}  // namespace przelicz::testing
