// Support for tests that run the built przelicz in temporary folders: folders, the run
// itself (a process of its own without a terminal or console, standard input from the null
// device), and price tables built and read byte by byte, independently of the table layer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_folder.h"

namespace przelicz::e2e {

// A temporary folder, removed with everything in it at the end of the test.
class TempDir : public testing::TempFolder {
 public:
  TempDir() : TempFolder("przelicz-e2e-") {}
};

struct RunResult {
  int exitCode = -1;  // 256 + n when the process was ended by signal n
  // The error output with its lines ending in LF, on Windows too, where the program ends them
  // in CR LF; errBytes is the error output as the program wrote it.
  std::string out, err, errBytes;
  int64_t elapsedMs = 0;
};

// `text` with the CR LF line ends of the Windows program as LF, so that a test compares one
// text on every platform; unchanged elsewhere.
std::string withLineFeeds(const std::string& text);

struct RunOptions {
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // added to a clean environment
  int timeoutMs = 60000;
  bool shareConsole = false;  // see testing::ChildOptions
};

// Runs the built przelicz in `dir` as a process of its own, without a terminal or console
// unless asked to share the test's.
RunResult runPrzelicz(const std::string& dir, const RunOptions& options = {});

// Starts it and returns at once; the caller may kill it and waits for it.
std::unique_ptr<testing::ChildProcess> startPrzelicz(const std::string& dir,
                                                     const RunOptions& options = {});

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// A price record as the table stores it.
struct PriceRecord {
  bool deleted = false;
  std::string name;         // NAZWA C(20)
  std::string cenaPz;       // CENA_PZ N(10,2), the field text without padding
  std::string cenam = "";   // CENAM N(10,2)
  std::string podatek0;     // PODATEK0 C(2)
  std::string cena2m = "";  // CENA2M N(10,2)
};

// The bytes of an AS.DBF (version 0x03, header date 2026-01-02) with the fields NAZWA,
// CENA_PZ, CENAM, PODATEK0, CENA2M and the end-of-file mark. `cenamDecimals` lets a test
// give CENAM fewer decimals.
std::string priceTableBytes(const std::vector<PriceRecord>& records, int cenamDecimals = 2);

// The field texts of record n (from 1) of such a table: name, CENA_PZ, CENAM, PODATEK0,
// CENA2M, and whether it is deleted.
struct StoredRecord {
  bool deleted;
  std::string fields[5];
};
std::vector<StoredRecord> readPriceTable(const std::string& bytes);

// The exact decimal results, computed in integers: CENAM = CENA_PZ x 1.1 and CENA2M =
// CENAM x (1 + rate/100), both rounded half away from zero to cents; texts right-aligned in
// 10 characters.
std::string expectedCenam(const std::string& cenaPz);
std::string expectedCena2m(const std::string& cenam, const std::string& rateText);

// A large table for the runs that are interrupted: n records, every tenth deleted, CENAM
// 1.00 and CENA2M 2.00 before the run.
std::vector<PriceRecord> manyRecords(int n);

// A table without records whose record is `fields` C fields of 65535 bytes each: opening it
// asks for two record-sized blocks of memory, more than a run under a small address-space
// limit gets.
std::string tableOfHugeRecords(int fields);

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// Every record of the table holds, in each price field, either the value before the run
// or the value after its recalculation (gtest failures otherwise).
void expectEveryRecordBeforeOrAfter(const std::vector<PriceRecord>& records,
                                    const std::string& before, const std::string& after);

}  // namespace przelicz::e2e
