// Two processes writing memo texts into one shared table on real files at the same time,
// over a memo file whose header's next-free number lies inside the texts already there:
// every text must get blocks of its own, whichever process writes it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/real_files_fixture.h"
#include "table/commands.h"
#include "table/field_access.h"
#include "table/field_codec.h"
#include "table/lock_commands.h"
#include "table/memo_file.h"
#include "table/work_area.h"
#include "tests/table/dbf_bytes.h"

namespace przelicz::testing {
namespace {

constexpr int kRecords = 60, kRounds = 6;

// Records n % 3 == 1 belong to writer 1, n % 3 == 2 to writer 2; the others keep their
// old text. Even rounds write texts of two blocks, odd rounds short ones.
int writerOf(int n) { return n % 3; }
std::string oldText(int n) { return "old " + std::to_string(n); }
std::string textFor(int writer, int n, int round) {
  std::string text =
      "w" + std::to_string(writer) + " n" + std::to_string(n) + " r" + std::to_string(round) + ";";
  if (round % 2 == 0) {
    while (text.size() < 600 + static_cast<size_t>(n)) text += text;
    text.resize(600 + n);
  }
  return text;
}

// A process of ours on the real files: waits for the start signal, then writes its texts
// record by record under the record lock. Exit code 0 when nothing was raised.
[[noreturn]] void memoWriter(const std::string& path, int writer, int startFd) {
  RecordingHandler handler;
  RealFilesProcess p;
  Process& proc = p.proc;
  handler.install(proc);
  char go;
  if (read(startFd, &go, 1) != 1) _exit(3);
  DBUSEAREA(proc, false, "", path, "T", true, false);
  if (!USED(proc)) _exit(4);
  WorkArea& area = *currentWorkArea(proc);
  for (int round = 0; round < kRounds; ++round) {
    for (int n = 1; n <= kRecords; ++n) {
      if (writerOf(n) != writer) continue;
      if (!area.moveToRecord(n) || !RLOCK(proc)) _exit(5);
      FIELDPUT(proc, "NOTE", Value::text(textFor(writer, n, round)));
    }
  }
  DBCLOSEAREA(proc);
  _exit(handler.errors.empty() ? 0 : 6);
}

class MemoWritersTest : public RealFilesTest {
 protected:
  MemoWritersTest() : RealFilesTest({.folderPrefix = "przelicz-memo-"}) {}
};

TEST_F(MemoWritersTest, TwoProcessesOverADamagedNextFreeNumberLoseNoText) {
  const std::string path = folder.file("NOTES.DBF");
  DbfBytes t;
  t.version = 0x83;
  t.fields = {{"ID", 'C', 4}, {"NOTE", 'M', 10}};
  std::vector<std::pair<uint32_t, std::string>> texts;
  for (int n = 1; n <= kRecords; ++n) {
    std::string block = std::to_string(n);
    t.add({std::to_string(n), std::string(10 - block.size(), ' ') + block});
    texts.emplace_back(n, oldText(n));
  }
  std::ofstream(path, std::ios::binary) << t.bytes();
  // The texts fill blocks 1 to 60; the header says block 1 is free.
  std::ofstream(folder.file("NOTES.DBT"), std::ios::binary) << memoBytes(1, texts);

  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int writer : {1, 2}) {
    pid_t child = fork();
    if (child == 0) {
      close(start[1]);
      memoWriter(path, writer, start[0]);
    }
    children.push_back(child);
  }
  close(start[0]);
  char go[2] = {};
  ASSERT_EQ(write(start[1], go, 2), 2);
  close(start[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
  }

  // Reopened, every record reads its own last text, and no two texts share a block.
  DBUSEAREA(proc, false, "", path, "", false, true);
  ASSERT_TRUE(USED(proc));
  WorkArea& area = *currentWorkArea(proc);
  std::set<uint64_t> blocks;
  for (int n = 1; n <= kRecords; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(area.moveToRecord(n));
    const std::string expected =
        writerOf(n) == 0 ? oldText(n) : textFor(writerOf(n), n, kRounds - 1);
    EXPECT_EQ(FIELDGET(proc, "NOTE").asText(), expected);
    const uint64_t first = memoBlockNumber(area.table().fields[1], area.recordBuffer());
    for (uint64_t b = first; b <= first + expected.size() / kMemoBlockSize; ++b) {
      EXPECT_TRUE(blocks.insert(b).second) << "block " << b << " named twice";
    }
  }
  DBCLOSEAREA(proc);
  EXPECT_TRUE(handler.errors.empty());
}

}  // namespace
}  // namespace przelicz::testing
