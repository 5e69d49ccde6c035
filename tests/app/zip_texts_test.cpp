// The two texts of the Windows zip, READ-ME.TXT and PRZELICZ.TXT, are for a Windows office:
// they speak of Task Scheduler and ERRORLEVEL, the console's keys, share modes, error.log,
// the switches and TAVISOR/BRENDOX with `set`, and of nothing that exists only on Linux.
// Checked in the source tree (doc/*.TXT.in); with PRZELICZ_ZIP_TEXTS naming a folder, the
// texts in it instead (the unpacked zip, scripts/check-windows-zip.sh), whose lines must all
// end with CR LF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace przelicz {
namespace {

struct Text {
  std::string name;
  std::vector<std::string> lines;  // without their line ends
  std::string whole;               // the lines joined by "\n"
};

Text readText(const std::string& name) {
  const char* zipped = std::getenv("PRZELICZ_ZIP_TEXTS");
  const bool fromZip = zipped && *zipped;
  const std::string path =
      fromZip ? std::string(zipped) + "/" + name : PRZELICZ_SOURCE_DIR "/doc/" + name + ".in";
  const std::string bytes = testing::readWholeFile(path);
  EXPECT_FALSE(bytes.empty()) << path << " is missing or empty";
  Text text{name, {}, {}};
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    const bool crlf = !line.empty() && line.back() == '\r';
    if (crlf) line.pop_back();
    EXPECT_EQ(crlf, fromZip) << name << ": line " << text.lines.size() + 1
                             << (fromZip ? " does not end with CR LF" : " ends with CR LF");
    text.lines.push_back(line);
    text.whole += line + "\n";
  }
  return text;
}

std::vector<Text> bothTexts() { return {readText("READ-ME.TXT"), readText("PRZELICZ.TXT")}; }

TEST(ZipTextsTest, SpeakOfNothingThatExistsOnlyOnLinux) {
  const struct {
    const char* what;
    std::regex pattern;
  } foreign[] = {
      {"cron", std::regex(R"(\bcron(tab)?\b)", std::regex::icase)},
      {"signals", std::regex(R"(\bsignal(s|led)?\b|\bSIG[A-Z]{2,}\b)", std::regex::icase)},
      {"fcntl and flock", std::regex(R"(\b(fcntl|flock|F_OFD_SETLK|F_SETLEASE)\b)")},
      {"POSIX", std::regex(R"(\bPOSIX\b)", std::regex::icase)},
      {"Unix rights and tools", std::regex(R"(\b(umask|chmod|chown|setcap|sudo|setsid)\b)")},
      {"a shell's exit status", std::regex(R"(\$\?)")},
      // /srv/biuro, /usr/bin/przelicz, ~/dane; never //INFO, /? or cd /d D:\...
      {"POSIX paths", std::regex(R"((^|[\s"'(=:])~?/[a-z][\w.+-]*/)")},
  };
  for (const Text& text : bothTexts()) {
    for (const auto& f : foreign) {
      for (size_t i = 0; i < text.lines.size(); ++i) {
        EXPECT_FALSE(std::regex_search(text.lines[i], f.pattern))
            << text.name << " line " << i + 1 << " speaks of " << f.what << ": " << text.lines[i];
      }
    }
  }
}

TEST(ZipTextsTest, SayHowAWindowsOfficeRunsTheJob) {
  const std::vector<std::string> inBoth = {"Task Scheduler",  "schtasks /Create", "%ERRORLEVEL%",
                                           "NIE brak as.dbf", "NIE ktos pracuje", "error.log",
                                           "TAVISOR",         "przelicz.exe"};
  const std::vector<std::string> inManual = {
      "Ctrl+C",      "Ctrl+Break",   "Closing the console window",
      "share modes", "//INFO",       "//BUILD",
      "//NOMOUSE",   "//NOALERT",    "//STDERR",
      "BRENDOX",     "set TAVISOR=", "<NUL",
      "/?",          "--version"};
  const std::vector<Text> texts = bothTexts();
  for (const Text& text : texts) {
    for (const std::string& phrase : inBoth) {
      EXPECT_NE(text.whole.find(phrase), std::string::npos) << text.name << " lacks " << phrase;
    }
  }
  for (const std::string& phrase : inManual) {
    EXPECT_NE(texts[1].whole.find(phrase), std::string::npos) << "PRZELICZ.TXT lacks " << phrase;
  }
}

// Each text gives a whole batch file for tables in a folder of the computer and one for
// tables on another computer: the switch, a log that keeps the program's lines and says
// when each night began, and the ERRORLEVEL handed on to Task Scheduler. A batch file is the
// block of equally indented lines from "@echo off" on.
TEST(ZipTextsTest, GiveWholeBatchFilesForALocalAndANetworkFolder) {
  for (const Text& text : bothTexts()) {
    std::vector<std::vector<std::string>> batches;
    for (size_t i = 0; i < text.lines.size(); ++i) {
      const size_t indent = text.lines[i].find("@echo off");
      if (indent == std::string::npos || text.lines[i].find_first_not_of(' ') != indent) continue;
      std::vector<std::string> batch;
      for (; i < text.lines.size() && text.lines[i].size() > indent &&
             text.lines[i].find_first_not_of(' ') == indent;
           ++i) {
        batch.push_back(text.lines[i].substr(indent));
      }
      batches.push_back(batch);
    }
    ASSERT_EQ(batches.size(), 2u) << text.name;
    const char* const enters[] = {"cd /d D:\\BIURO\\DANE", "pushd \\\\SERWER\\BIURO\\DANE"};
    for (size_t b = 0; b < 2; ++b) {
      const std::vector<std::string>& batch = batches[b];
      std::string whole;
      for (const std::string& line : batch) whole += line + "\n";
      SCOPED_TRACE(text.name + ":\n" + whole);
      auto at = [&](const std::string& line) {
        return size_t(std::find(batch.begin(), batch.end(), line) - batch.begin());
      };
      const size_t run = at("C:\\PRZELICZ\\przelicz.exe //INFO <NUL >>%LOG% 2>&1");
      ASSERT_LT(run, batch.size());
      EXPECT_LT(at("set TAVISOR=NOALERT"), run);
      EXPECT_LT(at("set LOG=C:\\PRZELICZ\\przelicz-log.txt"), run);
      const size_t enter = at(enters[b]);
      ASSERT_LT(enter, run);
      EXPECT_EQ(batch[enter + 1], "if errorlevel 1 exit /b 2") << "a folder not reached";
      EXPECT_LT(run, batch.size() - 1);
      EXPECT_EQ(batch[run + 1], "set RESULT=%ERRORLEVEL%") << "taken at once";
      EXPECT_EQ(b == 1, at("popd") < batch.size());
      EXPECT_NE(whole.find("echo %DATE% %TIME% przelicz in "), std::string::npos);
      EXPECT_LT(at("echo ERRORLEVEL %RESULT% >>%LOG%"), batch.size());
      EXPECT_EQ(batch.back(), "exit /b %RESULT%");
    }
  }
}

// How the share, the folder and the job's account are set up, and what an abrupt end
// leaves (most of a large table can hold only a new CENAM, not "some thousands").
TEST(ZipTextsTest, TellHowToSetUpTheShareAndTheJobsAccount) {
  for (const Text& text : bothTexts()) {
    for (const char* phrase :
         {"Log on as a batch job", "/RU BIURO\\przelicz-job", "Modify", "icacls D:\\BIURO\\DANE",
          "(OI)(CI)M", "net share BIURO=D:\\BIURO /GRANT:", "Offline Files",
          "net share BIURO /CACHE:None", "antivirus", "indexer", "error.log"}) {
      EXPECT_NE(text.whole.find(phrase), std::string::npos) << text.name << " lacks " << phrase;
    }
    EXPECT_EQ(text.whole.find("some thousands"), std::string::npos) << text.name;
  }
  EXPECT_NE(bothTexts()[1].whole.find("2,517,180 had only CENAM new"), std::string::npos);
}

// Plain ASCII, so that Notepad and the console show them alike whatever the code page, and
// lines that fit an 80-column console window (`type`, `more`).
TEST(ZipTextsTest, ArePlainTextForAnyConsole) {
  for (const Text& text : bothTexts()) {
    for (size_t i = 0; i < text.lines.size(); ++i) {
      const std::string& line = text.lines[i];
      EXPECT_LE(line.size(), 79u) << text.name << " line " << i + 1 << ": " << line;
      for (unsigned char c : line) {
        EXPECT_TRUE(c >= 32 && c < 127)
            << text.name << " line " << i + 1 << " holds byte " << int(c) << ": " << line;
      }
    }
  }
}

}  // namespace
}  // namespace przelicz
