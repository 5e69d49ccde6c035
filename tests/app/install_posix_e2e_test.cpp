// The program as an administrator gets it: installed with `cmake --install`, and the Debian
// package made by CPack, unpacked with dpkg-deb. Each copy runs on the example price table.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/shell_commands.h"

namespace przelicz::e2e {
namespace {

namespace fs = std::filesystem;
using testing::checkedShellOutput;

const std::string kExample = PRZELICZ_SOURCE_DIR "/examples/AS.DBF";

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

// Runs `program` without a terminal on a copy of the example table: it must end with 0,
// having set CENAM and CENA2M of every record not deleted, and changed nothing else.
void expectRecalculatesExample(const std::string& program) {
  SCOPED_TRACE(program);
  TempDir dir;
  std::string before = readFile(kExample);
  writeFile(dir.file("AS.DBF"), before);
  testing::ChildProcess child({.argv = {program}, .dir = dir.path()});
  std::string out, err;
  child.collectOutput(60000, out, err);
  EXPECT_EQ(child.wait(), 0) << err;

  std::string after = readFile(dir.file("AS.DBF"));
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
};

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
  expectRecalculatesExample(unpacked + "/usr/bin/przelicz");

  // Debian's own check of packages finds no error. Its scratch files go to the work folder:
  // lintian leaves some of them behind in the temporary folder.
  testing::TempFolder scratch("przelicz-lintian-");
  checkedShellOutput("TMPDIR=" + shellQuoted(scratch.path()) + " lintian --fail-on error " +
                     shellQuoted(deb) + " 2>&1");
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
