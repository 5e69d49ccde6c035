// The runtime as a library, as a developer of another office program gets it: installed with
// `cmake --install` into a prefix of its own, the example program examples/dokumenty built
// against that prefix alone (with its CMake package and with its pkg-config file) and run
// over real files; the development package beside the program's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/shell_commands.h"

namespace przelicz::e2e {
namespace {

namespace fs = std::filesystem;
using testing::checkedShellOutput;

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The installed tree, made once for the tests of this file.
class LibraryInstallE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = std::make_unique<testing::TempFolder>("przelicz-library-");
    checkedShellOutput(PRZELICZ_CMAKE " --install " + shellQuoted(PRZELICZ_BUILD_DIR) +
                       " --prefix " + shellQuoted(prefix_->path()) + " 2>&1");
    for (const auto& entry : fs::recursive_directory_iterator(prefix_->path())) {
      if (entry.path().filename() == "przelicz.pc") pcDir_ = entry.path().parent_path().string();
    }
  }
  static void TearDownTestSuite() { prefix_.reset(); }

  static std::string prefix() { return prefix_->path(); }
  static std::string includeDir() { return prefix_->path() + "/include/przelicz"; }

  // The installed headers, relative to include/przelicz.
  static std::vector<std::string> headers() {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(includeDir())) {
      if (entry.is_regular_file()) out.push_back(fs::relative(entry.path(), includeDir()));
    }
    return out;
  }

  static inline std::unique_ptr<testing::TempFolder> prefix_;
  static inline std::string pcDir_;
};

// The payments the example books, one of them after a blank line.
const std::string kPayments =
    "FV/1/2027;100;Czynsz za styczen\r\n\r\nFV/2/2027;10.50;Woda\r\nKP/7;0.25;Znaczki\r\n";

struct Field {
  std::string name;
  char type;
  int length, decimals;
  bool operator==(const Field&) const = default;
};
struct Table {
  std::vector<Field> fields;
  std::vector<std::vector<std::string>> records;  // the field texts; deleted ones left out
};
Table readTable(const std::string& b) {
  auto u = [&](size_t at) { return size_t(uint8_t(b.at(at))); };
  Table t;
  size_t count = u(4) | u(5) << 8 | u(6) << 16 | u(7) << 24;
  size_t header = u(8) | u(9) << 8, length = u(10) | u(11) << 8;
  for (size_t at = 32; b.at(at) != '\r'; at += 32) {
    t.fields.push_back({b.substr(at, 11).c_str(), b.at(at + 11), int(u(at + 16)), int(u(at + 17))});
  }
  for (size_t n = 0; n < count; ++n) {
    size_t at = header + n * length;
    if (b.at(at++) == '*') continue;
    std::vector<std::string> record;
    for (const Field& f : t.fields) {
      record.push_back(b.substr(at, f.length));
      at += f.length;
    }
    t.records.push_back(record);
  }
  return t;
}

std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

struct Run {
  int exitCode;
  std::string err;
};
Run runIn(const std::string& program, const std::string& dir) {
  testing::ChildProcess child({.argv = {program}, .dir = dir});
  Run run{0, ""};
  std::string out;
  child.collectOutput(60000, out, run.err);
  run.exitCode = child.wait();
  return run;
}

// One entry of DOWOD.LOG: the date, the time, the table and the two routines above TWORZ
// (the example's own, and none above it).
const std::string kEntry =
    R"([0-3][0-9]\.[01][0-9]\.[0-9]{4},[0-9]{2}:[0-9]{2}:[0-9]{2}, plik: \.\\DOWOD01, DOKUMENTY\([1-9][0-9]*\), \(0\)\r\n)";

// Runs the example twice over the payments in a folder of its own and checks what it leaves.
void expectBooksThePayments(const std::string& program) {
  SCOPED_TRACE(program);
  TempDir dir;
  writeFile(dir.file("WPLATY.TXT"), kPayments);
  Run first = runIn(program, dir.path());
  EXPECT_EQ(first.exitCode, 0) << first.err;

  Table table = readTable(readFile(dir.file("DOWOD01.dbf")));
  EXPECT_EQ(table.fields, (std::vector<Field>{{"NUMER", 'C', 12, 0},
                                              {"KWOTA", 'N', 10, 2},
                                              {"OPIS", 'C', 30, 0},
                                              {"STAN", 'C', 1, 0}}));
  EXPECT_EQ(table.records,
            (std::vector<std::vector<std::string>>{
                {padded("FV/1/2027", 12), "    100.00", padded("Czynsz za styczen", 30), "Z"},
                {padded("FV/2/2027", 12), "     10.50", padded("Woda", 30), "Z"},
                {padded("KP/7", 12), "      0.25", padded("Znaczki", 30), "Z"}}));
  // The mean 110.75 / 3 comes with the decimals the example sets.
  EXPECT_EQ(readFile(dir.file("PODSUMA.TXT")),
            "Dokumenty:         3\r\nSuma:       110.75\r\nSrednia:        36.9167\r\n");
  EXPECT_FALSE(fs::exists(dir.file("WPLATY.TXT"))) << "the default answer of OKNO is yes";
  std::string firstLog = readFile(dir.file("DOWOD.LOG"));
  EXPECT_TRUE(std::regex_match(firstLog, std::regex(kEntry + "\r\n"))) << firstLog;
  EXPECT_FALSE(fs::exists(dir.file("strukt00.dbf")));

  // Again: the table is made anew, and the log holds the new entry above the older one.
  writeFile(dir.file("WPLATY.TXT"), kPayments);
  Run second = runIn(program, dir.path());
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(readTable(readFile(dir.file("DOWOD01.dbf"))).records.size(), 3u);
  std::string log = readFile(dir.file("DOWOD.LOG"));
  EXPECT_TRUE(std::regex_match(log, std::regex(kEntry + "\r\n" + kEntry))) << log;
  EXPECT_EQ(readFile(dir.file("dowod_.txt")), firstLog);

  // Without the payments nothing is made, and the exit code says why.
  TempDir empty;
  Run none = runIn(program, empty.path());
  EXPECT_EQ(none.exitCode, 2) << none.err;
  EXPECT_TRUE(fs::is_empty(empty.path()));
}

TEST_F(LibraryInstallE2eTest, EveryInstalledHeaderCompilesAlone) {
  std::vector<std::string> list = headers();
  ASSERT_GT(list.size(), 20u);
  // Nothing but the library's own headers: a header that includes one left out fails here.
  TempDir work;
  std::string script;
  for (const std::string& header : list) {
    std::string unit = work.file(fs::path(header).stem().string() + "_" +
                                 fs::path(header).parent_path().string() + ".cpp");
    writeFile(unit, "#include \"" + header + "\"\n");
    script += unit + "\n";
  }
  writeFile(work.file("units"), script);
  checkedShellOutput("xargs -P 4 -I{} " PRZELICZ_CXX " -std=c++20 -fsyntax-only -Wall -Wextra -I" +
                     shellQuoted(includeDir()) + " {} < " + shellQuoted(work.file("units")) +
                     " 2>&1");
}

TEST_F(LibraryInstallE2eTest, ExampleBuiltWithTheCMakePackageBooksThePayments) {
  TempDir build;
  checkedShellOutput(PRZELICZ_CMAKE " -S " PRZELICZ_SOURCE_DIR "/examples/dokumenty -B " +
                     shellQuoted(build.path()) +
                     " -DCMAKE_CXX_COMPILER=" PRZELICZ_CXX
                     " -DCMAKE_EXPORT_COMPILE_COMMANDS=ON"
                     " -DCMAKE_PREFIX_PATH=" +
                     shellQuoted(prefix()) + " 2>&1");
  checkedShellOutput(PRZELICZ_CMAKE " --build " + shellQuoted(build.path()) + " 2>&1");
  // The numeric rules' compile requirements came with the target, not from the example.
  std::string commands = readFile(build.file("compile_commands.json"));
  for (const char* option : {"++20", "-ffp-contract=off", "-fno-fast-math", "-mlong-double-80"}) {
    EXPECT_NE(commands.find(option), std::string::npos) << option << "\n" << commands;
  }
  expectBooksThePayments(build.file("dokumenty"));
}

TEST_F(LibraryInstallE2eTest, ExampleBuiltWithThePkgConfigFileBooksThePayments) {
  ASSERT_NE(pcDir_, "") << "no przelicz.pc installed";
  TempDir build;
  checkedShellOutput(PRZELICZ_CXX " " PRZELICZ_SOURCE_DIR "/examples/dokumenty/dokumenty.cpp -o " +
                     shellQuoted(build.file("dokumenty")) + " $(PKG_CONFIG_PATH=" +
                     shellQuoted(pcDir_) + " pkg-config --cflags --libs przelicz) 2>&1");
  expectBooksThePayments(build.file("dokumenty"));
}

// The README's section for library users names routines as `NAME(...)`: each must be
// declared in an installed header, and each routine of the installed util/ and base/
// headers must be named there.
TEST_F(LibraryInstallE2eTest, ReadmeNamesExactlyTheDeclaredRoutines) {
  std::string readme = readFile(PRZELICZ_SOURCE_DIR "/README.md");
  size_t begin = readme.find("\n## The library for other programs\n");
  ASSERT_NE(begin, std::string::npos) << "README.md has no section for library users";
  std::string section = readme.substr(begin, readme.find("\n## ", begin + 1) - begin);

  std::string declarations;
  std::set<std::string> routines;  // of util/ and base/
  std::regex routine(R"(\n(?:Value|bool|int|void) ([A-Z_][A-Z0-9_]*)\()");
  for (const std::string& header : headers()) {
    std::string text = readFile(includeDir() + "/" + header);
    declarations += text;
    if (header.rfind("util/", 0) != 0 && header.rfind("base/", 0) != 0) continue;
    for (std::sregex_iterator it(text.begin(), text.end(), routine), end; it != end; ++it) {
      routines.insert((*it)[1]);
    }
  }
  ASSERT_TRUE(routines.count("TWORZ") && routines.count("OKNO")) << "no routines found";

  std::set<std::string> named;
  std::regex name(R"(`([A-Za-z_][A-Za-z0-9_]*)\()");
  for (std::sregex_iterator it(section.begin(), section.end(), name), end; it != end; ++it) {
    named.insert((*it)[1]);
  }
  for (const std::string& n : named) {
    EXPECT_TRUE(std::regex_search(declarations, std::regex("[ :]" + n + R"(\()")))
        << n << " is named in the README but declared in no installed header";
  }
  for (const std::string& r : routines) {
    EXPECT_TRUE(named.count(r)) << r << " is declared in an installed header but not in the README";
  }
}

// The program's package and libprzelicz-dev: both lintian clean, installed together into a
// package database of their own and removed again without leaving a file.
TEST(LibraryPackageE2eTest, DevelopmentPackageInstallsBesideTheProgramsAndGoesCleanly) {
  testing::TempFolder work("przelicz-dev-deb-");
  checkedShellOutput(PRZELICZ_CPACK " -G DEB --config " +
                     shellQuoted(PRZELICZ_BUILD_DIR "/CPackConfig.cmake") + " -B " +
                     shellQuoted(work.path()) + " 2>&1");
  std::string program = work.file("przelicz_" PRZELICZ_PROJECT_VERSION "_amd64.deb");
  std::string dev = work.file("libprzelicz-dev_" PRZELICZ_PROJECT_VERSION "_amd64.deb");
  ASSERT_TRUE(fs::exists(program) && fs::exists(dev)) << checkedShellOutput("ls " + work.path());

  auto field = [&](const std::string& deb, const std::string& name) {
    std::string value = checkedShellOutput("dpkg-deb -f " + shellQuoted(deb) + " " + name);
    return value.substr(0, value.find_last_not_of('\n') + 1);
  };
  EXPECT_EQ(field(dev, "Package"), "libprzelicz-dev");
  EXPECT_EQ(field(dev, "Section"), "libdevel");
  EXPECT_EQ(field(dev, "Description").rfind("runtime of przelicz", 0), 0u);
  EXPECT_EQ(field(program, "Description").rfind("recalculates the sale prices", 0), 0u);
  std::string listing = checkedShellOutput("dpkg-deb -c " + shellQuoted(dev));
  for (const char* name :
       {"/libprzelicz.a\n", "/pkgconfig/przelicz.pc\n", "/cmake/przelicz/przelicz-config.cmake\n",
        "/include/przelicz/runtime/startup.h\n", "/usr/share/doc/libprzelicz-dev/copyright\n"}) {
    EXPECT_NE(listing.find(name), std::string::npos) << name << "\n" << listing;
  }
  EXPECT_EQ(listing.find("/bin/"), std::string::npos) << listing;

  testing::TempFolder scratch("przelicz-lintian-");
  checkedShellOutput("TMPDIR=" + shellQuoted(scratch.path()) + " lintian --fail-on error,warning " +
                     shellQuoted(program) + " " + shellQuoted(dev) + " 2>&1");

  // A package database of its own: the machine's stays as it is. The two must not claim the
  // same file; their dependencies are not installed there.
  std::string root = work.path() + "/root";
  fs::create_directories(root + "/var/lib/dpkg/info");
  fs::create_directories(root + "/var/lib/dpkg/updates");
  writeFile(root + "/var/lib/dpkg/status", "");
  std::string dpkg = "dpkg --root=" + shellQuoted(root) +
                     " --force-not-root --force-depends --force-script-chrootless --log=/dev/null ";
  checkedShellOutput(dpkg + "-i " + shellQuoted(program) + " " + shellQuoted(dev) + " 2>&1");
  std::string installed =
      checkedShellOutput("dpkg-query --admindir=" + shellQuoted(root + "/var/lib/dpkg") +
                         " -W -f '${Package} ${Status}\\n'");
  EXPECT_EQ(installed, "libprzelicz-dev install ok installed\nprzelicz install ok installed\n");
  EXPECT_TRUE(fs::exists(root + "/usr/bin/przelicz"));
  checkedShellOutput(dpkg + "-r libprzelicz-dev przelicz 2>&1");
  EXPECT_FALSE(fs::exists(root + "/usr"))
      << checkedShellOutput("find " + shellQuoted(root + "/usr"));
}

}  // namespace
}  // namespace przelicz::e2e
