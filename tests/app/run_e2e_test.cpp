// The built przelicz, run in temporary folders without a terminal, as a scheduled job runs it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "e2e_support.h"
#include "platform/files.h"
#include "support/table_holder.h"

namespace przelicz::e2e {
namespace {

std::vector<PriceRecord> sampleRecords() {
  return {
      {false, "Kawa", "12.35", "1.00", "22", "1.00"},
      {false, "Sol", "0.95", "", "22", ""},
      {true, "Stary", "99.99", "5.55", "22", "6.66"},
      {false, "Atlas", "29.15", "0.00", "5", "0.00"},
      {false, "Gazeta", "1.15", "", "8", ""},
      {false, "Lekarz", "150.00", "", "zw", ""},
      {false, "Eksport", "1000.00", "", "0", ""},
      {false, "Bez stawki", "13.59", "", "  ", ""},
      {true, "Skasowany", "1.00", "", "7", ""},
      {false, "Nasiona", "0.25", "", "7", ""},
      {false, "Zero", "0.00", "", "23", ""},
  };
}

// The number of the one line of the program's source file `file` (from the source tree)
// that holds `statement`.
int sourceLine(const std::string& file, std::string_view statement) {
  std::ifstream in(std::string(PRZELICZ_SOURCE_DIR) + "/" + file);
  int number = 0, found = 0, count = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.find(statement) != std::string::npos) {
      found = number;
      ++count;
    }
  }
  EXPECT_EQ(count, 1) << statement << " in " << file;
  return found;
}

// Compares two table images byte by byte, except the CENAM and CENA2M fields of the
// records that are not deleted.
void expectOnlyPricesChanged(const std::string& before, const std::string& after) {
  ASSERT_EQ(before.size(), after.size());
  const size_t header = 32 + 32 * 5 + 2, length = 53;
  for (size_t i = 0; i < before.size(); ++i) {
    if (i >= header && i < before.size() - 1) {
      size_t record = (i - header) / length, offset = (i - header) % length;
      bool deleted = before[header + record * length] == '*';
      bool priceField = (offset >= 31 && offset < 41) || (offset >= 43 && offset < 53);
      if (!deleted && priceField) continue;
    }
    ASSERT_EQ(before[i], after[i]) << "byte " << i;
  }
}

TEST(RunE2eTest, RecalculatesEveryVisibleRecordAndNothingElse) {
  TempDir dir;
  std::vector<PriceRecord> records = sampleRecords();
  std::string before = priceTableBytes(records);
  writeFile(dir.file("AS.DBF"), before);

  RunResult run = runPrzelicz(dir.path(), {.args = {"ignored-parameter"}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");

  std::string after = readFile(dir.file("AS.DBF"));
  expectOnlyPricesChanged(before, after);
  std::vector<StoredRecord> stored = readPriceTable(after);
  ASSERT_EQ(stored.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(records[i].name);
    if (records[i].deleted) continue;  // unchanged, checked above
    std::string cenam = expectedCenam(records[i].cenaPz);
    EXPECT_EQ(stored[i].fields[2], cenam);
    EXPECT_EQ(stored[i].fields[4], expectedCena2m(cenam, records[i].podatek0));
  }
  EXPECT_EQ(stored[0].fields[2], "     13.59");
  EXPECT_EQ(stored[0].fields[4], "     16.58");
  EXPECT_FALSE(std::filesystem::exists(dir.file("error.log")));
  EXPECT_EQ(run.err, "");  // the opening notice is no outcome
}

TEST(RunE2eTest, EmptyTableEndsQuietly) {
  TempDir dir;
  std::string before = priceTableBytes({});
  writeFile(dir.file("AS.DBF"), before);
  RunResult run = runPrzelicz(dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(readFile(dir.file("AS.DBF")), before);
}

TEST(RunE2eTest, LowerCaseFileNameIsFound) {
  TempDir dir;
  std::string before = priceTableBytes(sampleRecords());
  writeFile(dir.file("as.dbf"), before);
  RunResult run = runPrzelicz(dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(readFile(dir.file("as.dbf")), before);
}

TEST(RunE2eTest, AbsentTableWaitsFiveSecondsAndCreatesNothing) {
  TempDir dir;
  RunResult run = runPrzelicz(dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_GE(run.elapsedMs, 4900);
  EXPECT_LT(run.elapsedMs, 15000);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(run.err, "NIE brak as.dbf\n");  // a log shows why nothing was done
  // Each line ends as the lines of the platform's logs do.
  EXPECT_EQ(run.errBytes, kWindows ? "NIE brak as.dbf\r\n" : "NIE brak as.dbf\n");
}

TEST(RunE2eTest, TableHeldByAnotherProcessIsLeftUntouched) {
  for (FileShare share : {FileShare::Shared, FileShare::Exclusive}) {
    SCOPED_TRACE(share == FileShare::Shared ? "held shared" : "held exclusively");
    TempDir dir;
    std::string before = priceTableBytes(sampleRecords());
    writeFile(dir.file("AS.DBF"), before);
    // Another program holds the table with a share mode of the operating system.
    testing::TableHolder holder(dir.file("AS.DBF"), share);
    ASSERT_TRUE(holder.holding) << holder.answer;
    RunResult run = runPrzelicz(dir.path());
    holder.release();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // One refused attempt, a wait of one second, then the message for five seconds.
    EXPECT_GE(run.elapsedMs, 5900);
    EXPECT_LT(run.elapsedMs, 20000);
    EXPECT_EQ(readFile(dir.file("AS.DBF")), before);
    EXPECT_FALSE(std::filesystem::exists(dir.file("error.log")));
    EXPECT_EQ(run.err, "NIE ktos pracuje\n");
  }
}

TEST(RunE2eTest, PriceTooWideEndsWithReportLogAndExitCode1) {
  TempDir dir;
  std::vector<PriceRecord> records = sampleRecords();
  records[4].cenaPz = "9999999.99";  // x 1.1 needs 11 characters
  std::string before = priceTableBytes(records);
  writeFile(dir.file("AS.DBF"), before);
  writeFile(dir.file("error.log"), std::string(100000, 'x'));  // replaced, not extended

  for (auto args : {std::vector<std::string>{}, std::vector<std::string>{"//NOALERT"}}) {
    writeFile(dir.file("AS.DBF"), before);
    RunResult run = runPrzelicz(dir.path(), {.args = args});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Error DBFNTX/1021  Data width error"), std::string::npos) << run.err;

    std::string log = readFile(dir.file("error.log"));
    EXPECT_LT(log.size(), 100000u);
    EXPECT_EQ(log.find(std::string(10, 'x')), std::string::npos);
    EXPECT_NE(log.find("System Code .....: 1021\r\n"), std::string::npos);
    EXPECT_NE(log.find("Description .....: Data width error\r\n"), std::string::npos);

    // The report and the log name the failing statement, CENAM's assignment in the first
    // pass, and MAIN's call of the passes.
    const std::string failing =
        std::to_string(sourceLine("app/passes.cpp", "cenam.put(proc, ROUND(proc, product, two));"));
    const std::string call = std::to_string(
        sourceLine("app/main_routine.cpp", "recalculatePrices(proc, &summary.counts);"));
    EXPECT_NE(run.err.find("Error at ...: PRZELICZ(" + failing + ") in Module: passes.cpp\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Called from : MAIN(" + call + ") in Module: main_routine.cpp\n"),
              std::string::npos)
        << run.err;
    auto logLine = [](const std::string& name, const std::string& line, const char* module) {
      return name + std::string(21 - name.size(), ' ') + " : " + std::string(7 - line.size(), ' ') +
             line + " in Module: " + module + "\r\n";
    };
    EXPECT_NE(log.find(logLine("PRZELICZ", failing, "passes.cpp")), std::string::npos) << log;
    EXPECT_NE(log.find(logLine("MAIN", call, "main_routine.cpp")), std::string::npos) << log;

    // The records before the failing one hold their new prices; the failing one keeps its
    // asterisks; the ones after it are untouched.
    std::vector<StoredRecord> stored = readPriceTable(readFile(dir.file("AS.DBF")));
    EXPECT_EQ(stored[0].fields[2], "     13.59");
    EXPECT_EQ(stored[3].fields[2], expectedCenam("29.15"));
    EXPECT_EQ(stored[4].fields[2], "**********");
    EXPECT_EQ(stored[5].fields[2], std::string(10, ' '));
  }
}

TEST(RunE2eTest, DamagedTablesAreReportedAndLeftAsTheyWere) {
  std::string good = priceTableBytes(sampleRecords());
  std::string memoTable = good;
  memoTable[0] = char(0x83);  // needs AS.DBT, which is missing
  std::string cut = good.substr(0, 40);
  std::string badVersion = good;
  badVersion[0] = char(0x07);
  for (const std::string& bytes : {memoTable, cut, badVersion}) {
    TempDir dir;
    writeFile(dir.file("AS.DBF"), bytes);
    RunResult run = runPrzelicz(dir.path());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("Error DBFNTX/"), std::string::npos) << run.err;
    EXPECT_EQ(readFile(dir.file("AS.DBF")), bytes);
    EXPECT_TRUE(std::filesystem::exists(dir.file("error.log")));
  }
}

TEST(RunE2eTest, RecordsLaidOutByALongerStoredWordAreRecalculatedWhereTheyLie) {
  // Another program's AS.DBF: two bytes of its own after the fields of every record, and
  // the header's record length says so.
  const size_t header = 32 + 32 * 5 + 2, length = 53;
  const std::string plain = priceTableBytes(sampleRecords());
  const size_t count = (plain.size() - header - 1) / length;
  auto padded = [&](const std::string& table, size_t from) {
    std::string out = table.substr(0, header);
    out[10] = char(length + 2);
    for (size_t n = 0; n < count; ++n) {
      out += table.substr(header + n * from, length);
      out += from == length ? std::string("\x01\xFE") : table.substr(header + n * from + length, 2);
    }
    return out + '\x1a';
  };
  auto stripped = [&](const std::string& table) {
    std::string out = table.substr(0, header);
    out[10] = char(length);
    for (size_t n = 0; n < count; ++n) out += table.substr(header + n * (length + 2), length);
    return out + '\x1a';
  };
  TempDir plainDir, paddedDir;
  writeFile(plainDir.file("AS.DBF"), plain);
  const std::string before = padded(plain, length);
  writeFile(paddedDir.file("AS.DBF"), before);
  for (TempDir* dir : {&plainDir, &paddedDir}) {
    RunResult run = runPrzelicz(dir->path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir->file("error.log")));
  }
  // The same records come out as from the table without the extra bytes, which stay.
  const std::string after = readFile(paddedDir.file("AS.DBF"));
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(stripped(after), readFile(plainDir.file("AS.DBF")));
  for (size_t n = 0; n < count; ++n) {
    EXPECT_EQ(after.substr(header + n * (length + 2) + length, 2), "\x01\xFE") << n;
  }
}

TEST(RunE2eTest, KilledAtRandomMomentsLeavesEveryRecordWhole) {
  std::vector<PriceRecord> records = manyRecords(100000);
  std::string before = priceTableBytes(records);
  TempDir dir;
  writeFile(dir.file("AS.DBF"), before);
  RunResult full = runPrzelicz(dir.path());
  ASSERT_EQ(full.exitCode, 0) << full.err;
  const std::string after = readFile(dir.file("AS.DBF"));
  int span = std::max<int>(10, static_cast<int>(full.elapsedMs));

  // Kills that land before the first write or after the last prove nothing; the trials go
  // on (up to a limit) until some landed in the middle of the passes.
  std::mt19937 random(20261215);
  int midRun = 0;
  for (int trial = 0; trial < 100 && (trial < 20 || midRun == 0); ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    writeFile(dir.file("AS.DBF"), before);
    auto run = startPrzelicz(dir.path());
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, span * 1000)(random)));
    run->kill();
    run->wait();
    const std::string left = readFile(dir.file("AS.DBF"));
    expectEveryRecordBeforeOrAfter(records, before, left);
    if (HasFatalFailure()) return;
    if (left != before && left != after) ++midRun;
  }
  EXPECT_GT(midRun, 0) << "no kill landed while the table was being rewritten";
}

}  // namespace
}  // namespace przelicz::e2e
