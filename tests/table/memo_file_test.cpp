// The memo file part of an open table on memory files: where texts go, what reads back, and
// failures that leave the file as it was.
#include "table/memo_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory/memory_files.h"
#include "table/table_description.h"
#include "tests/table/dbf_bytes.h"

namespace przelicz::testing {
namespace {

// Runs a MemoFile on an in-memory file system, so that each test can lay down exact bytes, compare
// the whole file afterwards and make a chosen file operation fail.
class MemoFileTest : public ::testing::Test {
 protected:
  // `names`: the blocks the table's fields name, one entry per field; by default none but the
  // field written, so a block may be replaced in place. `complete`: every record was read.
  void attach(const std::string& bytes, bool shared = false,
              const std::vector<uint64_t>& names = {}, bool complete = true) {
    // The old file is let go before its bytes are replaced, as one test may attach several times.
    memo.close();
    // Clears the mark of writes made before, so that a later takeWritten() speaks only of this
    // attachment.
    memo.takeWritten();
    fs.writeFile("t.dbt", bytes);
    memo.attach(
        fs.open("t.dbt", FileAccess::ReadWrite, shared ? FileShare::Shared : FileShare::Exclusive)
            .file,
        shared);
    memo.setName("t.dbt");
    memo.noteBlockNames(names, complete);
  }
  std::string read(uint64_t block) {
    // Starts at a value that is not kOsOk, so the check below also fails if read() leaves the
    // error unset.
    int error = -1;
    std::string text = memo.read(block, error);
    EXPECT_EQ(error, kOsOk);
    return text;
  }
  // Takes the number from the first four bytes of the stored file rather than from the MemoFile,
  // so it shows what really reached the header.
  uint32_t nextFree() {
    return readU32(reinterpret_cast<const uint8_t*>(fs.readFile("t.dbt")->data()));
  }

  // Declared before the memo so that it is destroyed after it: the memo may still hold a file of
  // this system.
  MemoryFileSystem fs;
  MemoFile memo;
};

// A missing end mark is no error, and neither is block 0 or a block past the end of the file;
// those two give an empty text.
TEST_F(MemoFileTest, TextsReadUpToTheirEndMarkOrTheEndOfTheFile) {
  std::string unterminated = memoBytes(3, {{1, "first"}});
  unterminated += std::string(kMemoBlockSize, 'z');  // block 2 with no end mark
  attach(unterminated);
  struct Case {
    uint64_t block;
    std::string expected;
  } cases[] = {
      {0, ""},
      {1, "first"},
      {2, std::string(kMemoBlockSize, 'z')},
      {9, ""},  // past the end of the file
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.block), c.expected) << "block " << c.block;
}

TEST_F(MemoFileTest, ShortTextsReplaceTheirOwnBlockAndOthersGoToTheNextFree) {
  // The rows share this one file and run in order, so each expected block builds on the rows
  // before: new texts take 3, 4 and 5, then the long one takes 6 and 7 and leaves 8 as next free.
  attach(memoBytes(3, {{1, "one"}, {2, "two"}}));
  const std::string longText(kMemoBlockSize + 10, 'L');
  struct Case {
    const char* what;
    uint64_t oldBlock;
    std::string text;
    uint32_t expectBlock, expectNextFree;
  } cases[] = {
      {"empty text", 1, "", 0, 3},
      {"short text in place", 2, "TWO", 2, 3},
      {"a new field", 0, "new", 3, 4},
      {"a block past the end", 40, "far", 4, 5},
      {"a number no header can hold", 0x100000000ULL, "big", 5, 6},
      {"a long text", 1, longText, 6, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<uint32_t> block = memo.write(c.oldBlock, c.text);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(*block, c.expectBlock);
    EXPECT_EQ(nextFree(), c.expectNextFree);
    if (*block != 0) {
      EXPECT_EQ(read(*block), c.text);
    }
  }
  EXPECT_EQ(read(1), "one") << "a long text leaves the old block alone";
  // Taking the mark also clears it, hence the second answer is false.
  EXPECT_TRUE(memo.takeWritten());
  EXPECT_FALSE(memo.takeWritten());
}

// Block 0 is the header itself, so a next-free number of 0 is raised to 1, the first block that
// can hold a text.
TEST_F(MemoFileTest, ADamagedNextFreeNeverOverwritesTheHeader) {
  attach(memoBytes(0, {}));
  EXPECT_EQ(memo.write(0, "x"), 1u);
  EXPECT_EQ(nextFree(), 2u);
}

// A new text goes to the larger of the header's number and the end of the file, rounded up to
// whole blocks. The texts fill blocks 1 to 4, so a header of 2 leads to block 5 and a header of 6
// to block 6. Writing in place needs a block below both limits.
TEST_F(MemoFileTest, FreeSpaceStartsPastEveryBlockInUse) {
  // Records name blocks 1 to 3; the header's next-free number is damaged in different ways.
  const std::vector<std::pair<uint32_t, std::string>> texts = {
      {1, "one"}, {2, "two"}, {3, std::string(kMemoBlockSize + 20, '3')}};  // 3 and 4
  std::string cutShort = memoBytes(1, texts);
  // The 100 bytes kept of block 4 hold the last 20 of the text and its end mark, so block 3 still
  // reads back whole below.
  cutShort.resize(4 * kMemoBlockSize + 100);  // block 4 only begun: still in use
  struct Case {
    const char* what;
    std::string bytes;
    uint64_t oldBlock;
    std::string text;
    uint32_t expectBlock, expectNextFree;
  } cases[] = {
      {"next free inside the texts, a new field", memoBytes(2, texts), 0, "new", 5, 6},
      {"next free inside the texts, a long text", memoBytes(2, texts), 1,
       std::string(kMemoBlockSize, 'L'), 5, 7},
      {"a short text at or past next free is not written in place", memoBytes(2, texts), 3, "short",
       5, 6},
      {"below next free but cut off by the end of the file", memoBytes(6, texts), 5, "x", 6, 7},
      {"below both: in place", memoBytes(9, texts), 2, "TWO", 2, 9},
      {"a block only begun at the end of the file", cutShort, 0, "new", 5, 6},
      {"next free of 0", memoBytes(0, texts), 0, "new", 5, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    attach(c.bytes);
    std::optional<uint32_t> block = memo.write(c.oldBlock, c.text);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(*block, c.expectBlock);
    EXPECT_EQ(nextFree(), c.expectNextFree);
    EXPECT_EQ(read(*block), c.text);
    for (const auto& [at, text] : texts) {
      if (at != *block) {
        EXPECT_EQ(read(at), text) << "block " << at;
      }
    }
  }
}

// The header's number is believed only up to as many blocks past the end as the text needs. With
// the file ending at 3, a short text of one block accepts 4 but not 5, and a text of two blocks
// accepts 5. Beyond that the text goes to the end of the file, which keeps a damaged header from
// blowing the file up.
TEST_F(MemoFileTest, ANextFreeFarPastTheEndIsDamageAndTheFileGrowsByTheTextOnly) {
  // Blocks 1 and 2 in use: the file ends at block 3.
  const std::string tail = memoBytes(3, {{1, "one"}, {2, "two"}});
  const std::string longText(kMemoBlockSize + 100, 'L');  // two blocks
  struct Case {
    const char* what;
    uint32_t headerFree;
    std::string text;
    uint32_t expectBlock;
  } cases[] = {
      {"a number far out", 0x65656566, "short", 3},
      {"a number far out, a long text", 0x65656566, longText, 3},
      {"a number no further out than the text's blocks is kept", 4, "short", 4},
      {"the same for a long text", 5, longText, 5},
      {"one block further than a short text", 5, "short", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = tail;
    writeU32(reinterpret_cast<uint8_t*>(bytes.data()), c.headerFree);
    attach(bytes);
    EXPECT_EQ(memo.write(0, c.text), c.expectBlock);
    // The added 1 leaves room for the end mark: a text of exactly one block would need two.
    const uint32_t textBlocks = static_cast<uint32_t>(c.text.size() / kMemoBlockSize + 1);
    EXPECT_EQ(nextFree(), c.expectBlock + textBlocks);
    EXPECT_EQ(fs.readFile("t.dbt")->size(), (c.expectBlock + textBlocks) * kMemoBlockSize);
    EXPECT_EQ(read(c.expectBlock), c.text);
    EXPECT_EQ(read(1), "one");
    EXPECT_EQ(read(2), "two");
  }
}

// Replacing a text in place must not change what another field reads. The block therefore has to
// be named once only, the block before it must not run on into it, and the names must come from
// all records, since an unread one could name the block too. Otherwise the text goes to the next
// free block, here 4. Block 1 follows the header, so no text can run into it.
TEST_F(MemoFileTest, AShortTextGoesInPlaceOnlyWhereNoOtherTextReadsTheBlock) {
  std::string runOn = memoBytes(4, {{1, "one"}, {2, "two"}, {3, "three"}});
  std::fill_n(runOn.begin() + kMemoBlockSize, kMemoBlockSize, 'a');  // block 1 runs on into 2
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<uint64_t> names;
    uint64_t oldBlock;
    bool complete;
    uint32_t expectBlock;
  } cases[] = {
      {"named by this field alone",
       memoBytes(4, {{1, "one"}, {2, "two"}, {3, "three"}}),
       {1, 2, 3},
       2,
       true,
       2},
      {"named by two fields",
       memoBytes(4, {{1, "one"}, {2, "two"}, {3, "three"}}),
       {1, 2, 2, 3},
       2,
       true,
       4},
      {"the text before runs on into it", runOn, {1, 2, 3}, 2, true, 4},
      {"the first block, after the header", runOn, {1, 2, 3}, 1, true, 1},
      {"not every record could be read",
       memoBytes(4, {{1, "one"}, {2, "two"}, {3, "three"}}),
       {1, 2, 3},
       2,
       false,
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    attach(c.bytes, false, c.names, c.complete);
    const std::string before = *fs.readFile("t.dbt");
    EXPECT_EQ(memo.write(c.oldBlock, "new"), c.expectBlock);
    // Of the old file only the block written may have changed (and the header's number).
    const std::string after = *fs.readFile("t.dbt");
    // Starts at 1 because the header may change its next-free number. Blocks added behind the old
    // end are left out, as `before` has nothing to compare them with.
    for (size_t block = 1; block < before.size() / kMemoBlockSize; ++block) {
      if (block == c.expectBlock) continue;
      EXPECT_EQ(after.substr(block * kMemoBlockSize, kMemoBlockSize),
                before.substr(block * kMemoBlockSize, kMemoBlockSize))
          << "block " << block;
    }
  }
}

TEST_F(MemoFileTest, TheNamesFollowTheFieldsThatMove) {
  // Two fields name block 1; once one has moved to a block of its own, each may replace
  // its own text in place.
  attach(memoBytes(2, {{1, "one"}}), false, {1, 1});
  // With two fields naming block 1 the text cannot replace it and goes to block 2.
  const std::optional<uint32_t> moved = memo.write(1, "two");
  ASSERT_EQ(moved, 2u);
  // Tells the memo that one field has left block 1 for block 2. Each block then has a single name,
  // which is what lets the two writes below go in place.
  memo.renamed(1, *moved);
  EXPECT_EQ(memo.write(1, "ONE"), 1u);
  EXPECT_EQ(memo.write(2, "TWO"), 2u);
  EXPECT_EQ(read(1), "ONE");
  EXPECT_EQ(read(2), "TWO");
}

// An unmarked last text reads to the end of the file, so anything appended would become part of
// it. It is given an end mark first: behind a full block 2 the mark uses up block 3 and the new
// text goes to 4, while behind 100 bytes it fits into block 2 and the text goes to 3.
TEST_F(MemoFileTest, ATextRunningToTheEndOfTheFileDoesNotRunOnIntoTheNextOne) {
  struct Case {
    const char* what;
    size_t tail;  // bytes of block 2, none of them 0x1A
    uint32_t expectBlock;
  } cases[] = {
      {"a whole block: the end mark takes a block of its own", kMemoBlockSize, 4},
      {"a block begun: the end mark follows it", 100, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    attach(memoBytes(2, {{1, "one"}}) + std::string(c.tail, 'z'));
    EXPECT_EQ(memo.write(0, "new"), c.expectBlock);
    EXPECT_EQ(nextFree(), c.expectBlock + 1);
    // The mark must stand directly behind the old bytes, or the filling between them would be read
    // as text.
    EXPECT_EQ(read(2), std::string(c.tail, 'z'));
    EXPECT_EQ(read(c.expectBlock), "new");
  }
}

// Attached as shared, because the lock is what is being refused. Either error has to end the write
// before a byte changes, for a new block as well as in place.
TEST_F(MemoFileTest, ARefusedLockWritesNothing) {
  for (int refusal : {kOsLockViolation, kOsInvalidParameter}) {  // ENOLCK, EINVAL
    SCOPED_TRACE(refusal);
    attach(memoBytes(3, {{1, "one"}, {2, "two"}}), true);
    const std::string before = *fs.readFile("t.dbt");
    for (uint64_t oldBlock : {0, 1}) {  // a new block, in place
      // Set again for each write, as it makes only the next lock fail.
      fs.failNth(FileOp::Lock, 1, refusal);
      EXPECT_EQ(memo.write(oldBlock, "new"), std::nullopt);
      EXPECT_EQ(*fs.readFile("t.dbt"), before);
      EXPECT_FALSE(memo.takeWritten());
      EXPECT_TRUE(fs.locks("t.dbt").empty());
    }
    // Block 3 is still the header's next free, so the refused writes have used up nothing.
    EXPECT_EQ(memo.write(0, "new"), 3u) << "the next write that gets the lock goes ahead";
  }
}

TEST_F(MemoFileTest, FailuresReportNothingWrittenAndReleaseTheLock) {
  attach(memoBytes(2, {{1, "one"}}), true);
  const std::string before = *fs.readFile("t.dbt");
  // The first write to the file fails, so neither the text nor a raised next-free number may be
  // left behind.
  fs.failNth(FileOp::Write, 1, kOsWriteFault);
  EXPECT_EQ(memo.write(0, "new"), std::nullopt);
  EXPECT_FALSE(memo.takeWritten());
  EXPECT_TRUE(fs.locks("t.dbt").empty());
  EXPECT_EQ(*fs.readFile("t.dbt"), before);

  fs.failNth(FileOp::Read, 1, kOsReadFault);
  int error = kOsOk;
  EXPECT_EQ(memo.read(1, error), "");
  EXPECT_EQ(error, kOsReadFault);
  EXPECT_TRUE(fs.locks("t.dbt").empty());

  // Without an attached file a text cannot be stored, which gives nullopt. An empty text needs no
  // block, so it still succeeds with 0, the number for no memo.
  MemoFile none;
  EXPECT_EQ(none.write(0, "x"), std::nullopt);
  EXPECT_EQ(none.write(0, ""), 0u);
  EXPECT_EQ(none.read(1, error), "");
}

}  // namespace
}  // namespace przelicz::testing
