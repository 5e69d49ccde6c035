#include "e2e_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace przelicz::e2e {

TempDir::TempDir() {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/przelicz-e2e-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

namespace {

pid_t spawn(const std::string& dir, const RunOptions& options, int outFd, int errFd) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  setsid();  // no controlling terminal
  int devNull = open("/dev/null", O_RDONLY);
  dup2(devNull, 0);
  if (outFd >= 0) dup2(outFd, 1);
  if (errFd >= 0) dup2(errFd, 2);
  if (chdir(dir.c_str()) != 0) _exit(127);
  std::vector<std::string> envStrings = {"PATH=/usr/bin:/bin", "LANG=C"};
  for (const auto& [k, v] : options.env) envStrings.push_back(k + "=" + v);
  std::vector<char*> env;
  for (auto& s : envStrings) env.push_back(s.data());
  env.push_back(nullptr);
  std::string binary = PRZELICZ_BINARY;
  std::vector<std::string> argStrings = {binary};
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  execve(binary.c_str(), argv.data(), env.data());
  _exit(127);
}

int decodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 256 + WTERMSIG(status);
  return -1;
}

}  // namespace

RunResult runPrzelicz(const std::string& dir, const RunOptions& options) {
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  auto start = std::chrono::steady_clock::now();
  pid_t pid = spawn(dir, options, outPipe[1], errPipe[1]);
  close(outPipe[1]);
  close(errPipe[1]);
  RunResult result;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  auto deadline = start + std::chrono::milliseconds(options.timeoutMs);
  while (open > 0) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count());
    if (left <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, left) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  result.exitCode = waitFor(pid);
  result.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count();
  return result;
}

pid_t startPrzelicz(const std::string& dir, const RunOptions& options) {
  int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t pid = spawn(dir, options, devNull, devNull);
  close(devNull);
  return pid;
}

int waitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return decodeStatus(status);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

namespace {

struct FieldDef {
  const char* name;
  char type;
  int length, decimals;
};

std::string le16(int v) { return {char(v & 0xff), char((v >> 8) & 0xff)}; }
std::string le32(uint32_t v) {
  return {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
}

std::string rightAligned(const std::string& s, size_t width) {
  return s.size() >= width ? s.substr(0, width) : std::string(width - s.size(), ' ') + s;
}
std::string leftAligned(const std::string& s, size_t width) {
  return s.size() >= width ? s.substr(0, width) : s + std::string(width - s.size(), ' ');
}

}  // namespace

std::string priceTableBytes(const std::vector<PriceRecord>& records, int cenamDecimals) {
  const FieldDef fields[] = {{"NAZWA", 'C', 20, 0},
                             {"CENA_PZ", 'N', 10, 2},
                             {"CENAM", 'N', 10, cenamDecimals},
                             {"PODATEK0", 'C', 2, 0},
                             {"CENA2M", 'N', 10, 2}};
  int recordLength = 1 + 20 + 10 + 10 + 2 + 10;
  int headerLength = 32 + 32 * 5 + 2;
  std::string b;
  b += char(0x03);
  b += char(126);
  b += char(1);
  b += char(2);
  b += le32(static_cast<uint32_t>(records.size()));
  b += le16(headerLength);
  b += le16(recordLength);
  b += std::string(20, '\0');
  for (const FieldDef& f : fields) {
    std::string name(f.name);
    name.resize(11, '\0');
    b += name;
    b += f.type;
    b += std::string(4, '\0');
    b += char(f.length);
    b += char(f.decimals);
    b += std::string(14, '\0');
  }
  b += "\x0d";
  b += '\0';
  for (const PriceRecord& r : records) {
    b += r.deleted ? '*' : ' ';
    b += leftAligned(r.name, 20);
    b += rightAligned(r.cenaPz, 10);
    b += rightAligned(r.cenam, 10);
    b += leftAligned(r.podatek0, 2);
    b += rightAligned(r.cena2m, 10);
  }
  b += "\x1a";
  return b;
}

std::vector<StoredRecord> readPriceTable(const std::string& b) {
  std::vector<StoredRecord> out;
  uint32_t count = uint8_t(b[4]) | uint8_t(b[5]) << 8 | uint8_t(b[6]) << 16 |
                   uint32_t(uint8_t(b[7])) << 24;
  size_t header = uint8_t(b[8]) | uint8_t(b[9]) << 8;
  size_t length = uint8_t(b[10]) | uint8_t(b[11]) << 8;
  const size_t widths[5] = {20, 10, 10, 2, 10};
  for (uint32_t n = 0; n < count; ++n) {
    size_t at = header + n * length;
    StoredRecord r{b.at(at) == '*', {}};
    at += 1;
    for (int f = 0; f < 5; ++f) {
      r.fields[f] = b.substr(at, widths[f]);
      at += widths[f];
    }
    out.push_back(r);
  }
  return out;
}

namespace {

int64_t cents(const std::string& text) {
  // "12.35" or "  12.35" -> 1235; texts of the tests carry exactly two decimals.
  std::string t;
  for (char c : text) {
    if (c != ' ' && c != '.') t += c;
  }
  return t.empty() ? 0 : std::stoll(t);
}

std::string centsText(int64_t c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", c < 0 ? "-" : "",
                static_cast<long long>(std::llabs(c) / 100), static_cast<long long>(std::llabs(c) % 100));
  return rightAligned(buf, 10);
}

int64_t roundedDiv(int64_t num, int64_t den) {
  return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

}  // namespace

std::string expectedCenam(const std::string& cenaPz) {
  return centsText(roundedDiv(cents(cenaPz) * 11, 10));
}

std::string expectedCena2m(const std::string& cenam, const std::string& rateText) {
  // The rate is the number the text begins with (digits after optional blanks), else 0.
  size_t i = 0;
  while (i < rateText.size() && rateText[i] == ' ') ++i;
  int64_t rate = 0;
  while (i < rateText.size() && rateText[i] >= '0' && rateText[i] <= '9')
    rate = rate * 10 + (rateText[i++] - '0');
  return centsText(roundedDiv(cents(cenam) * (100 + rate), 100));
}

}  // namespace przelicz::e2e
