// The program as an administrator gets it: installed with `cmake --install`, and the Debian
// package made by CPack, unpacked with dpkg-deb. Each copy runs on the example price table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/shell_commands.h"

namespace przelicz::e2e {
namespace {

namespace fs = std::filesystem;
using testing::checkedShellOutput;

const std::string kExample = PRZELICZ_SOURCE_DIR "/examples/AS.DBF";
// Records of the example table that are not marked deleted (34 in all).
constexpr int kExampleRecords = 30;

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The texts of the fields of every record of a table, by field name, read from its header.
struct Record {
  bool deleted;
  std::map<std::string, std::string> fields;
};
std::vector<Record> recordsOf(const std::string& b) {
  auto u = [&](size_t at) { return size_t(uint8_t(b.at(at))); };
  size_t count = u(4) | u(5) << 8 | u(6) << 16 | u(7) << 24;
  size_t header = u(8) | u(9) << 8, length = u(10) | u(11) << 8;
  std::vector<std::pair<std::string, size_t>> layout;
  for (size_t at = 32; b.at(at) != '\r'; at += 32) {
    layout.emplace_back(b.substr(at, 11).c_str(), u(at + 16));
  }
  std::vector<Record> out;
  for (size_t n = 0; n < count; ++n) {
    size_t at = header + n * length;
    Record r{b.at(at) == '*', {}};
    ++at;
    for (const auto& [name, width] : layout) {
      r.fields[name] = b.substr(at, width);
      at += width;
    }
    out.push_back(r);
  }
  return out;
}

// `table` began as a copy of the example table: a run must have set CENAM and CENA2M of
// every record not deleted, and changed nothing else.
void expectExampleRecalculated(const std::string& table) {
  std::string before = readFile(kExample);
  std::string after = readFile(table);
  ASSERT_EQ(after.size(), before.size());
  std::vector<Record> was = recordsOf(before), is = recordsOf(after);
  ASSERT_EQ(is.size(), was.size());
  int recalculated = 0;
  for (size_t i = 0; i < is.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i + 1));
    std::map<std::string, std::string> expected = was[i].fields;
    if (!was[i].deleted) {
      expected["CENAM"] = expectedCenam(was[i].fields["CENA_PZ"]);
      expected["CENA2M"] = expectedCena2m(expected["CENAM"], was[i].fields["PODATEK0"]);
      recalculated += expected != was[i].fields;
    }
    EXPECT_EQ(is[i].deleted, was[i].deleted);
    EXPECT_EQ(is[i].fields, expected);
  }
  EXPECT_GT(recalculated, 0) << "the example must have prices to change";
}

// Runs `program` without a terminal on a copy of the example table: it must end with 0 and
// recalculate it.
void expectRecalculatesExample(const std::string& program) {
  SCOPED_TRACE(program);
  TempDir dir;
  writeFile(dir.file("AS.DBF"), readFile(kExample));
  testing::ChildProcess child({.argv = {program}, .dir = dir.path()});
  std::string out, err;
  child.collectOutput(60000, out, err);
  EXPECT_EQ(child.wait(), 0) << err;
  expectExampleRecalculated(dir.file("AS.DBF"));
}

// Names of the files a tree must hold, relative to its prefix.
void expectFiles(const std::string& prefix, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    EXPECT_TRUE(fs::is_regular_file(prefix + "/" + name)) << prefix << "/" << name;
  }
}

const std::vector<std::string> kInstalled = {
    "bin/przelicz",
    "share/man/man1/przelicz.1.gz",
    "share/doc/przelicz/README.md",
    "share/doc/przelicz/copyright",
    "share/doc/przelicz/changelog.gz",
    "lib/systemd/system/przelicz@.service",
    "lib/systemd/system/przelicz@.timer",
};

// The value of `key=` in a unit file's text, or "" without one.
std::string unitSetting(const std::string& unit, const std::string& key) {
  std::smatch found;
  if (!std::regex_search(unit, found, std::regex("(^|\n)" + key + "=([^\n]*)"))) return "";
  return found[2];
}

TEST(InstallE2eTest, InstallPutsProgramManualAndReadmeUnderThePrefix) {
  testing::TempFolder root("przelicz-install-");
  checkedShellOutput("DESTDIR=" + shellQuoted(root.path()) + " " PRZELICZ_CMAKE " --install " +
                     shellQuoted(PRZELICZ_BUILD_DIR) + " --prefix /opt/przelicz 2>&1");
  std::string prefix = root.path() + "/opt/przelicz";
  expectFiles(prefix, kInstalled);
  expectRecalculatesExample(prefix + "/bin/przelicz");

  // The manual page is clean for both formatters of manual pages.
  std::string page = shellQuoted(prefix + "/share/man/man1/przelicz.1.gz");
  EXPECT_EQ(checkedShellOutput("mandoc -T lint -W warning " + page + " 2>&1"), "");
  EXPECT_EQ(checkedShellOutput("zcat " + page + " | groff -ww -z -man 2>&1"), "");
  EXPECT_NE(checkedShellOutput("zcat " + page).find("przelicz " PRZELICZ_PROJECT_VERSION),
            std::string::npos);

  // The README's commands that remove it, with this prefix, leave no file of it behind.
  const std::string readme = readFile(PRZELICZ_SOURCE_DIR "/README.md");
  const size_t begin = readme.find("```sh\nprefix=/usr/local\n");
  ASSERT_NE(begin, std::string::npos) << "the README's removal commands";
  const size_t commands = readme.find("\n", readme.find("\n", begin) + 1) + 1;
  checkedShellOutput("prefix=" + shellQuoted(prefix) + "\n" +
                     readme.substr(commands, readme.find("```", commands) - commands));
  for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
    EXPECT_TRUE(entry.is_directory()) << entry.path() << " left behind";
  }
}

TEST(InstallE2eTest, DebianPackageDescribesItselfAndRunsWhenUnpacked) {
  testing::TempFolder work("przelicz-deb-");
  checkedShellOutput(PRZELICZ_CPACK " -G DEB --config " +
                     shellQuoted(PRZELICZ_BUILD_DIR "/CPackConfig.cmake") + " -B " +
                     shellQuoted(work.path()) + " 2>&1");
  std::string deb;
  for (const auto& entry : fs::directory_iterator(work.path())) {
    // The program's package; the development package (libprzelicz-dev) lies beside it.
    std::string name = entry.path().filename().string();
    if (name.rfind("przelicz_", 0) == 0 && entry.path().extension() == ".deb") {
      deb = entry.path().string();
    }
  }
  ASSERT_NE(deb, "") << "no .deb made";
  EXPECT_EQ(fs::path(deb).filename().string().rfind("przelicz_" PRZELICZ_PROJECT_VERSION "_", 0),
            0u)
      << deb;

  auto field = [&](const std::string& name) {
    std::string value = checkedShellOutput("dpkg-deb -f " + shellQuoted(deb) + " " + name);
    return value.substr(0, value.find_last_not_of('\n') + 1);
  };
  EXPECT_EQ(field("Package"), "przelicz");
  EXPECT_EQ(field("Version"), PRZELICZ_PROJECT_VERSION);
  EXPECT_EQ(field("Section"), "utils");
  EXPECT_NE(field("Maintainer").find('@'), std::string::npos);
  EXPECT_NE(field("Depends").find("libc6 (>="), std::string::npos) << "computed dependencies";
  EXPECT_NE(field("Description").find("price"), std::string::npos);

  std::string listing = checkedShellOutput("dpkg-deb -c " + shellQuoted(deb));
  for (const std::string& name : kInstalled) {
    EXPECT_NE(listing.find(" ./usr/" + name + "\n"), std::string::npos) << name << "\n" << listing;
  }
  for (size_t at = 0, end; (end = listing.find('\n', at)) != std::string::npos; at = end + 1) {
    EXPECT_NE(listing.substr(at, end - at).find(" root/root "), std::string::npos)
        << listing.substr(at, end - at);
  }

  std::string unpacked = work.path() + "/root";
  checkedShellOutput("dpkg-deb -x " + shellQuoted(deb) + " " + shellQuoted(unpacked));
  EXPECT_EQ(
      unitSetting(readFile(unpacked + "/usr/lib/systemd/system/przelicz@.service"), "ExecStart"),
      "/usr/bin/przelicz //INFO");
  expectRecalculatesExample(unpacked + "/usr/bin/przelicz");

  // Debian's own check of packages finds no error. Its scratch files go to the work folder:
  // lintian leaves some of them behind in the temporary folder.
  testing::TempFolder scratch("przelicz-lintian-");
  checkedShellOutput("TMPDIR=" + shellQuoted(scratch.path()) + " lintian --fail-on error " +
                     shellQuoted(deb) + " 2>&1");
}

std::string withoutLineEnd(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// What runs a program as an ordinary account that owns `paths`: `nobody` when the tests run
// as root (the office's job account exists only on the office's machine), else the user
// running the tests, an ordinary account already.
std::vector<std::string> asOrdinaryAccount(const std::vector<std::string>& paths) {
  if (geteuid() != 0) return {};
  for (const std::string& path : paths) EXPECT_EQ(chown(path.c_str(), 65534, 65534), 0) << path;
  return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

// The nightly job of the README, run as cron runs it: by sh, with nothing in the environment
// but cron's PATH, as an ordinary account, with a folder, a home and the program of the test
// in place of the README's. The manual shows the same line.
TEST(NightlyJobE2eTest, CronLineOfTheReadmeAndManualRecalculatesAndLogs) {
  const std::string readme = readFile(PRZELICZ_SOURCE_DIR "/README.md");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(readme, found, std::regex(R"(\n(30 2 \* \* \* biuro-job (.*)))")));
  const std::string line = found[1], command = found[2];
  EXPECT_NE(readme.find("apt-get install -y cron\ncat >/etc/cron.d/przelicz <<'EOF'\n" + line +
                        "\nEOF\n"),
            std::string::npos)
      << "the README installs cron and puts the line into /etc/cron.d";
  const std::string manual =
      checkedShellOutput("mandoc -T ascii " PRZELICZ_SOURCE_DIR "/doc/przelicz.1");
  EXPECT_NE(manual.find(line), std::string::npos) << "the manual lacks the README's line " << line;
  // Cron's PATH has no /usr/local/bin, and the job's account may not write to /var/log.
  EXPECT_NE(command.find("/usr/bin/przelicz //INFO"), std::string::npos) << command;
  EXPECT_NE(command.find(">>/home/biuro-job/przelicz.log"), std::string::npos) << command;

  testing::TempFolder tables("przelicz-cron-"), home("przelicz-home-");
  writeFile(tables.file("AS.DBF"), readFile(kExample));
  const std::string run =
      replacedAll(replacedAll(replacedAll(command, "/usr/bin/przelicz", PRZELICZ_BINARY),
                              "/srv/biuro/dane", tables.path()),
                  "/home/biuro-job", home.path());
  std::vector<std::string> argv =
      asOrdinaryAccount({tables.path(), tables.file("AS.DBF"), home.path()});
  argv.insert(argv.end(), {"/usr/bin/env", "-i", "PATH=/usr/bin:/bin", "/bin/sh", "-c", run});
  testing::ChildProcess cron({.argv = argv});
  std::string out, err;
  cron.collectOutput(60000, out, err);
  EXPECT_EQ(cron.wait(), 0) << err;
  EXPECT_EQ(out + err, "") << "everything goes to the log";
  expectExampleRecalculated(tables.file("AS.DBF"));
  const std::string log = readFile(home.file("przelicz.log"));
  EXPECT_NE(log.find("\nprzelicz " PRZELICZ_PROJECT_VERSION "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\nExclusive use of as.dbf: "), std::string::npos) << log;
  EXPECT_NE(log.find("\nas.dbf: " + std::to_string(kExampleRecords) + " records recalculated"),
            std::string::npos)
      << "the run's last line says what it did\n"
      << log;
}

// The units as `cmake --install` puts them under a prefix pass systemd's own check (which
// also looks for the program and the manual page they name), and the service's command
// line, run as the unit runs it (its account, its folder, its umask, no terminal, no input),
// recalculates the table of the folder that the instance names, and writes its lines to
// standard error, which the unit sends to the journal.
TEST(NightlyJobE2eTest, SystemdUnitsPassTheirCheckAndTheServiceRecalculates) {
  if (access("/usr/bin/systemd-analyze", X_OK) != 0) {
    GTEST_SKIP() << "needs systemd-analyze (the package systemd)";
  }
  testing::TempFolder prefix("przelicz-units-"), tables("przelicz-nightly-");
  checkedShellOutput(PRZELICZ_CMAKE " --install " + shellQuoted(PRZELICZ_BUILD_DIR) + " --prefix " +
                     shellQuoted(prefix.path()) + " 2>&1");
  const std::string units = prefix.path() + "/lib/systemd/system/";
  const std::string instance =
      withoutLineEnd(checkedShellOutput("systemd-escape --path " + shellQuoted(tables.path())));
  checkedShellOutput("MANPATH=" + shellQuoted(prefix.path() + "/share/man") +
                     " systemd-analyze verify " +
                     shellQuoted(units + "przelicz@" + instance + ".service") + " " +
                     shellQuoted(units + "przelicz@" + instance + ".timer") + " 2>&1");

  const std::string service = readFile(units + "przelicz@.service");
  EXPECT_EQ(unitSetting(service, "User"), "biuro-job");
  EXPECT_EQ(unitSetting(service, "StandardInput"), "null");
  EXPECT_EQ(unitSetting(service, "StandardError"), "journal");
  const std::string umask = unitSetting(service, "UMask");
  EXPECT_EQ(umask, "0002");
  const std::string exec = unitSetting(service, "ExecStart");
  EXPECT_EQ(exec, prefix.path() + "/bin/przelicz //INFO");
  const std::string unescaped =
      withoutLineEnd(checkedShellOutput("systemd-escape --unescape " + shellQuoted(instance)));
  const std::string folder = replacedAll(unitSetting(service, "WorkingDirectory"), "%I", unescaped);
  ASSERT_EQ(folder, tables.path());

  writeFile(tables.file("AS.DBF"), readFile(kExample));
  std::vector<std::string> argv = asOrdinaryAccount({tables.path(), tables.file("AS.DBF")});
  argv.insert(argv.end(), {"/bin/sh", "-c", "umask " + umask + " && exec \"$@\"", "sh"});
  std::istringstream words(exec);
  for (std::string word; words >> word;) argv.push_back(word);
  testing::ChildProcess run({.argv = argv, .dir = folder});
  std::string out, err;
  run.collectOutput(60000, out, err);
  EXPECT_EQ(run.wait(), 0) << err;
  expectExampleRecalculated(tables.file("AS.DBF"));
  EXPECT_NE(err.find("\nprzelicz " PRZELICZ_PROJECT_VERSION "\n"), std::string::npos) << err;
  EXPECT_NE(err.find("\nExclusive use of as.dbf: "), std::string::npos) << err;
  EXPECT_NE(err.find("\nas.dbf: " + std::to_string(kExampleRecords) + " records recalculated"),
            std::string::npos)
      << err;
}

// dbfshow, with which the demonstration shows the example: the product names are code page
// 852 in the table and come out as UTF-8, unless the locale names another character set;
// the lines fit the terminal's width (COLUMNS, else 80), columns parted by " | " only where
// that fits.
TEST(ExampleTableE2eTest, DbfshowWritesTheNamesForTheTerminalsCharacterSetAndWidth) {
  struct Case {
    const char* environment;
    std::string name;  // as it must appear
    bool utf8;
    size_t columns;  // the width the lines must fit
    bool bars;       // whether the columns are parted by " | "
  } cases[] = {
      {"LANG=C.UTF-8", "Ser żółty", true, 80, false},
      {"LC_ALL=pl_PL.utf8", "Ser żółty", true, 80, false},
      {"LANG=", "Ser żółty", true, 80, false},  // no character set named: the terminals of today
      {"LANG=pl_PL.ISO-8859-2", "Ser \xbe\xa2\x88ty", false, 80, false},
      {"LANG=C.UTF-8 LC_CTYPE=pl_PL.CP852", "Ser \xbe\xa2\x88ty", false, 80, false},
      {"LANG=C.UTF-8 COLUMNS=120", "Ser żółty", true, 120, true},
      {"LANG=pl_PL.ISO-8859-2 COLUMNS=120", "Ser \xbe\xa2\x88ty", false, 120, true},
      {"LANG=C.UTF-8 COLUMNS=30", "Ser żó", true, 30, false},  // cut at the edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    std::string shown = checkedShellOutput(
        "env -u LC_ALL -u LC_CTYPE -u LANG -u COLUMNS " + std::string(c.environment) +
        " " PRZELICZ_BUILD_DIR "/dbfshow " + shellQuoted(kExample));
    EXPECT_NE(shown.find(c.name), std::string::npos) << shown;
    EXPECT_EQ(shown.find(" | ") != std::string::npos, c.bars) << shown;
    // Every line is as many characters wide as the first, and fits: the columns line up.
    size_t width = std::string::npos;
    for (size_t at = 0, end; (end = shown.find('\n', at)) != std::string::npos; at = end + 1) {
      size_t characters = 0;
      for (size_t i = at; i < end; ++i) {
        characters += !c.utf8 || (uint8_t(shown[i]) & 0xC0) != 0x80;
      }
      if (width == std::string::npos) width = characters;
      EXPECT_EQ(characters, width) << shown.substr(at, end - at);
      EXPECT_LE(characters, c.columns) << shown.substr(at, end - at);
    }
  }
}

}  // namespace
}  // namespace przelicz::e2e
