// The contract of the file seam, run against the memory double and the real files of the
// machine's own platform (POSIX or Windows): share modes and locks that conflict between
// handles, the name rules, the existence test, create, erase and rename, and the error codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/memory/memory_files.h"
#include "platform/native.h"
#include "support/temp_folder.h"

namespace przelicz {
namespace {

// Lets one contract test prepare and inspect files on either platform without going through the
// `FileSystem` under test. `put`, `get` and `makeDirectory` take the relative name as it is; a
// name meant for `fs()` must first go through `name()`.
class Files {
 public:
  virtual ~Files() = default;
  virtual FileSystem& fs() = 0;
  // The name of `relative` as the program gives it (backslashes allowed).
  virtual std::string name(const std::string& relative) = 0;
  virtual void put(const std::string& relative, const std::string& bytes) = 0;
  // A file that cannot be read gives the text "<missing>" in both implementations, so one
  // expectation fits both.
  virtual std::string get(const std::string& relative) = 0;
  virtual void makeDirectory(const std::string& relative) = 0;
  // Whether two entries of one directory may differ in case alone (not on Windows).
  virtual bool namesDifferingInCase() { return true; }
};

class MemoryFiles final : public Files {
 public:
  FileSystem& fs() override { return files; }
  std::string name(const std::string& relative) override { return relative; }
  void put(const std::string& relative, const std::string& bytes) override {
    files.writeFile(relative, bytes);
  }
  std::string get(const std::string& relative) override {
    return files.readFile(relative).value_or("<missing>");
  }
  void makeDirectory(const std::string& relative) override { files.makeDirectory(relative); }
  MemoryFileSystem files;
};

// Works on real files below a temporary folder. The file system object belongs to the platform,
// not to this class, so it is the folder that keeps one test's files apart from another's.
class NativeFiles final : public Files {
 public:
  FileSystem& fs() override { return nativePlatform().files; }
  std::string name(const std::string& relative) override { return folder.file(relative); }
  void put(const std::string& relative, const std::string& bytes) override {
    // The stream is a temporary and closes at the end of the statement, so the bytes are written
    // and no handle is left to disturb the share modes a test checks. Binary mode keeps line ends
    // unchanged on Windows.
    std::ofstream(folder.file(relative), std::ios::binary) << bytes;
  }
  std::string get(const std::string& relative) override {
    std::ifstream in(folder.file(relative), std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void makeDirectory(const std::string& relative) override {
    std::filesystem::create_directories(folder.file(relative));
  }
  // Asks the disk itself instead of going by the platform: it writes a lower-case name and looks
  // for it in capitals. The look must come before the removal, and the removal keeps the probe out
  // of the test's own files.
  bool namesDifferingInCase() override {
    put("case-probe", "");
    bool distinct = !std::filesystem::exists(folder.file("CASE-PROBE"));
    std::filesystem::remove(folder.file("case-probe"));
    return distinct;
  }
  testing::TempFolder folder{"przelicz-files-"};
};

// Each contract test runs once per parameter, and `SetUp` builds a new `Files` every time, so no
// file or handle passes from one test to the next.
class FileSystemContract : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // The parameter is a `const char*`; turning it into a string compares the characters and not
    // the pointers.
    if (std::string(GetParam()) == "memory") {
      files = std::make_unique<MemoryFiles>();
    } else {
      files = std::make_unique<NativeFiles>();
    }
  }
  FileSystem& fs() { return files->fs(); }
  std::string name(const std::string& relative) { return files->name(relative); }
  std::unique_ptr<Files> files;
};

// The first handle reads and writes and the second only reads in all four cases, so the share
// modes alone decide the outcome. One exclusive side, whichever came first, is enough for a
// refusal.
TEST_P(FileSystemContract, ShareModesConflictBetweenHandles) {
  files->put("t.dbf", "data");
  struct Case {
    FileShare first, second;
    bool allowed;
  } cases[] = {{FileShare::Shared, FileShare::Shared, true},
               {FileShare::Shared, FileShare::Exclusive, false},
               {FileShare::Exclusive, FileShare::Shared, false},
               {FileShare::Exclusive, FileShare::Exclusive, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));  // its place in the table
    OpenResult a = fs().open(name("t.dbf"), FileAccess::ReadWrite, c.first);
    ASSERT_TRUE(a.file);
    OpenResult b = fs().open(name("t.dbf"), FileAccess::ReadOnly, c.second);
    EXPECT_EQ(b.file != nullptr, c.allowed);
    EXPECT_EQ(b.error, c.allowed ? 0 : kOsSharingViolation);
    // Closing the first handle ends its share mode.
    b.file.reset();
    a.file.reset();
    // Succeeds only if neither handle left a share mode behind. The handle opened here is a
    // temporary and closes at once, leaving the file free for the next case.
    EXPECT_TRUE(fs().open(name("t.dbf"), FileAccess::ReadWrite, FileShare::Exclusive).file);
  }
}

TEST_P(FileSystemContract, ByteRangeLocksConflictBetweenHandles) {
  files->put("t.dbf", "data");
  auto a = fs().open(name("t.dbf"), FileAccess::ReadWrite, FileShare::Shared).file;
  auto b = fs().open(name("t.dbf"), FileAccess::ReadWrite, FileShare::Shared).file;
  ASSERT_TRUE(a && b);
  // The file has four bytes, so these locks lie far beyond its end: a lock covers a range of
  // positions, whether or not there is data.
  const uint64_t base = 1000000000;
  ASSERT_EQ(a->lock(base + 5, 1, LockKind::Exclusive, LockWait::FailAtOnce), 0);
  EXPECT_EQ(b->lock(base + 5, 1, LockKind::Exclusive, LockWait::FailAtOnce), kOsLockViolation);
  // The range runs from 1000000001 to 2000000000 and so takes in the byte 1000000005 that `a`
  // holds; one shared byte is enough to refuse all of it.
  EXPECT_EQ(b->lock(base + 1, 1000000000, LockKind::Exclusive, LockWait::FailAtOnce),
            kOsLockViolation);  // a range over it
  // The byte next to the locked one is free, so a lock reaches no further than its range.
  EXPECT_EQ(b->lock(base + 6, 1, LockKind::Exclusive, LockWait::FailAtOnce), 0);
  EXPECT_EQ(a->lock(base + 5, 1, LockKind::Exclusive, LockWait::FailAtOnce), 0);  // own lock
  // One unlock frees the byte although `a` locked it twice: repeated locks of one handle are not
  // counted.
  ASSERT_EQ(a->unlock(base + 5, 1), 0);
  EXPECT_EQ(b->lock(base + 5, 1, LockKind::Exclusive, LockWait::FailAtOnce), 0);
  // Shared locks go together; an exclusive one does not join them.
  ASSERT_EQ(a->lock(0, 1, LockKind::Shared, LockWait::FailAtOnce), 0);
  EXPECT_EQ(b->lock(0, 1, LockKind::Shared, LockWait::FailAtOnce), 0);
  // `b` gives up its own shared lock first, so the refusal that follows can come only from the one
  // `a` holds.
  b->unlock(0, 1);
  EXPECT_EQ(b->lock(0, 1, LockKind::Exclusive, LockWait::FailAtOnce), kOsLockViolation);
  // A closed handle's locks are gone.
  a.reset();
  // `a` was closed without unlocking byte 0. A wait until granted would not end well if closing
  // had left that lock in place.
  EXPECT_EQ(b->lock(0, 1, LockKind::Exclusive, LockWait::UntilGranted), 0);
}

TEST_P(FileSystemContract, PositionedReadsAndWritesSizeAndCut) {
  files->put("t.dbf", "0123456789");
  auto f = fs().open(name("t.dbf"), FileAccess::ReadWrite, FileShare::Exclusive).file;
  ASSERT_TRUE(f);
  char buffer[8];
  // Eight bytes are asked for at position 6 of a ten-byte file: the four that exist come back, and
  // a short read is no error.
  IoResult r = f->readAt(6, buffer, 8);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(std::string(buffer, r.bytes), "6789");
  EXPECT_EQ(f->readAt(20, buffer, 8).bytes, 0u);
  // Writing two bytes at 12 when the file ends at 10 leaves a gap of two and makes the size 14.
  // The content of the gap is not checked.
  EXPECT_EQ(f->writeAt(12, "ab", 2).bytes, 2u);
  uint64_t size = 0;
  ASSERT_EQ(f->size(size), 0);
  EXPECT_EQ(size, 14u);
  EXPECT_EQ(f->truncate(5), 0);
  EXPECT_EQ(f->flush(), 0);
  // The handle is exclusive, so it has to be closed before the file is read back and opened again.
  f.reset();
  EXPECT_EQ(files->get("t.dbf"), "01234");

  auto readOnly = fs().open(name("t.dbf"), FileAccess::ReadOnly, FileShare::Shared).file;
  ASSERT_TRUE(readOnly);
  // The file itself can be written, as the steps above show; the refusal comes from the access
  // this handle was opened with.
  EXPECT_EQ(readOnly->writeAt(0, "x", 1).error, kOsAccessDenied);
  EXPECT_EQ(readOnly->truncate(0), kOsAccessDenied);
}

TEST_P(FileSystemContract, NamesOfExistingFilesIgnoreCaseWhenNotFoundAsWritten) {
  files->makeDirectory("Data");
  files->put("Data/AS.DBF", "upper");
  auto open = [&](const std::string& n) {
    return fs().open(name(n), FileAccess::ReadOnly, FileShare::Shared);
  };
  // Reads through the file system under test, so the content tells which of several similar names
  // was really opened.
  auto contents = [&](const std::string& n) {
    auto f = open(n).file;
    if (!f) return std::string("<none>");
    char buffer[16];
    return std::string(buffer, f->readAt(0, buffer, 16).bytes);
  };
  // Both the folder and the file are matched without regard to case, and the backslash separates
  // them as the slash does.
  EXPECT_EQ(contents("data\\as.dbf"), "upper");
  EXPECT_EQ(contents("DATA/As.Dbf"), "upper");
  EXPECT_EQ(open("missing.dbf").error, kOsFileNotFound);
  // A missing folder has its own error code, distinct from that of a missing file in a folder that
  // exists.
  EXPECT_EQ(open("nodir/as.dbf").error, kOsPathNotFound);
  EXPECT_EQ(open("data").error, kOsAccessDenied);  // a directory
  EXPECT_TRUE(fs().exists(name("data\\AS.dbf")));

  // Where a directory may hold names that differ in case alone (not on Windows).
  if (!files->namesDifferingInCase()) return;
  // Reached only where the two names are two files; elsewhere the second `put` would overwrite the
  // first.
  files->put("both.txt", "lower");
  files->put("BOTH.TXT", "upper");
  EXPECT_EQ(contents("both.txt"), "lower");  // the exact name wins
  EXPECT_EQ(contents("BOTH.TXT"), "upper");
  EXPECT_EQ(open("Both.txt").error, kOsFileNotFound);  // two candidates and no exact one
  EXPECT_FALSE(fs().exists(name("Both.txt")));
}

// Only files count, never folders: "d*.dbf" finds nothing because its one match is the folder
// dir.dbf, while "sub\\*" finds b.txt. The pattern "*.*" also accepts a name without a dot, so
// "note*.*" finds "notes".
TEST_P(FileSystemContract, TheExistenceTest) {
  files->makeDirectory("sub");
  files->makeDirectory("dir.dbf");
  files->put("as.dbf", "x");
  files->put("notes", "x");
  files->put("sub/b.txt", "x");
  struct Case {
    const char* name;
    bool exists;
  } cases[] = {{"as.dbf", true},  {"AS.DBF", true},   {"*.DBF", true},       {"?s.dbf", true},
               {"a?.txt", false}, {"dir.dbf", false}, {"d*.dbf", false},     {"sub", false},
               {"sub\\", false},  {"sub\\*", true},   {"sub\\*.dbf", false}, {"*.*", true},
               {"note*.*", true}, {"", false},        {"nothere", false}};
  for (const Case& c : cases) {
    // An empty name is passed on as it is, since `name("")` would turn it into the path of the
    // temporary folder.
    std::string n = *c.name ? name(c.name) : std::string();
    EXPECT_EQ(fs().exists(n), c.exists) << c.name;
  }
}

TEST_P(FileSystemContract, CreateEraseAndRename) {
  files->put("t.dbf", "old contents");
  auto created = fs().create(name("T.DBF"));  // replaces the entry that matches without case
  ASSERT_TRUE(created.file);
  created.file->writeAt(0, "new", 3);
  // Held exclusively: no other open, no erase, no second create.
  EXPECT_EQ(fs().open(name("t.dbf"), FileAccess::ReadOnly, FileShare::Shared).error,
            kOsSharingViolation);
  // The handle from the first create counts as an exclusive open for the later calls, even though
  // no share mode was named.
  EXPECT_EQ(fs().create(name("t.dbf")).error, kOsSharingViolation);
  EXPECT_EQ(fs().erase(name("t.dbf")), kOsSharingViolation);
  EXPECT_EQ(fs().rename(name("t.dbf"), name("u.dbf")), kOsSharingViolation);
  created.file.reset();
  // The new text is shorter than the old one, so nothing of the old contents survived. On a disk
  // that tells case apart, it also shows that the entry kept its spelling t.dbf.
  EXPECT_EQ(files->get("t.dbf"), "new");
  EXPECT_EQ(fs().create(name("nodir/x.dbf")).error, kOsPathNotFound);

  files->put("other.dbf", "o");
  // The target is matched without case too: OTHER.DBF meets other.dbf, and rename refuses to
  // replace it.
  EXPECT_EQ(fs().rename(name("T.dbf"), name("OTHER.DBF")), kOsAlreadyExists);
  EXPECT_EQ(fs().rename(name("t.dbf"), name("u.dbf")), 0);
  EXPECT_EQ(files->get("u.dbf"), "new");
  EXPECT_EQ(fs().rename(name("t.dbf"), name("v.dbf")), kOsFileNotFound);
  EXPECT_EQ(fs().erase(name("U.DBF")), 0);
  EXPECT_EQ(files->get("u.dbf"), "<missing>");
  EXPECT_EQ(fs().erase(name("u.dbf")), kOsFileNotFound);
}

// A name that no file can have is refused as a whole, never cut to one that names another
// file: a NUL byte would end it early in every system call, and a part over 255 bytes is more
// than any entry holds.
TEST_P(FileSystemContract, ANameThatCannotBeHeldTouchesNoFile) {
  files->put("ceny.dbf", "precious");
  files->put("mine.dbf", "mine");
  // Cut at the NUL, the first name would be ceny.dbf itself. The second has a last part of 4 + 300
  // + 4 = 308 bytes, and in the third it is the folder part that is one byte too long, at 256.
  struct Case {
    std::string name;
    int error;
  } cases[] = {
      {name("ceny.dbf") + std::string("\0.tmp", 5), kOsInvalidName},
      {name("ceny") + std::string(300, 'x') + ".dbf", kOsFilenameTooLong},
      {name(std::string(256, 'd') + "\\ceny.dbf"), kOsFilenameTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(fs().create(c.name).error, c.error);
    EXPECT_EQ(fs().open(c.name, FileAccess::ReadWrite, FileShare::Shared).error, c.error);
    EXPECT_FALSE(fs().exists(c.name));
    EXPECT_EQ(fs().erase(c.name), c.error);
    EXPECT_EQ(fs().rename(c.name, name("moved.dbf")), c.error);
    // The bad name is tried as the target as well as the source, and mine.dbf must stay where it
    // was.
    EXPECT_EQ(fs().rename(name("mine.dbf"), c.name), c.error);
    EXPECT_EQ(fs().replaceWhole(c.name, "replaced", nullptr), c.error);
    EXPECT_EQ(files->get("ceny.dbf"), "precious");
    EXPECT_EQ(files->get("mine.dbf"), "mine");
  }
  // A part of 255 bytes is still a name. Windows also limits the whole name (259
  // characters), which a folder of the temporary tree may leave too little room under: there
  // the part is as long as fits.
  size_t part = 255;
#ifdef _WIN32
  if (GetParam() == std::string("native")) {
    // The folder's path uses up part of the 259 characters: a path of 60 would leave 199 for the
    // name, and a short one leaves the limit at 255.
    part = std::min<size_t>(part, 259 - name("").size());
  }
#endif
  // ".dbf" takes four bytes of the part, so a part of 255 has 251 letters n before it.
  const std::string longest = name(std::string(part - 4, 'n') + ".dbf");
  OpenResult created = fs().create(longest);
  EXPECT_EQ(created.error, kOsOk);
  created.file.reset();
  EXPECT_TRUE(fs().exists(longest));
}

// The parameter also becomes the end of each test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Platforms, FileSystemContract, ::testing::Values("memory", "native"),
                         [](const auto& info) { return std::string(info.param); });

TEST(MemoryFileSystemTest, FailuresCanBeInjectedAndOperationsCounted) {
  MemoryFileSystem fs;
  fs.writeFile("t.dbf", "0123");
  // Only the second open fails; the first and the third go through, so an injected failure strikes
  // once and is then used up.
  fs.failNth(FileOp::Open, 2, kOsTooManyOpenFiles);
  auto f = fs.open("t.dbf", FileAccess::ReadWrite, FileShare::Shared).file;
  ASSERT_TRUE(f);
  EXPECT_EQ(fs.open("t.dbf", FileAccess::ReadWrite, FileShare::Shared).error, kOsTooManyOpenFiles);
  EXPECT_TRUE(fs.open("t.dbf", FileAccess::ReadWrite, FileShare::Shared).file);
  fs.failNth(FileOp::Read, 1, kOsReadFault);
  fs.failNth(FileOp::Write, 1, kOsDiskFull);
  fs.failNth(FileOp::Lock, 1, kOsLockViolation);
  char c;
  EXPECT_EQ(f->readAt(0, &c, 1).error, kOsReadFault);
  EXPECT_EQ(f->readAt(0, &c, 1).bytes, 1u);
  EXPECT_EQ(f->writeAt(0, "x", 1).error, kOsDiskFull);
  EXPECT_EQ(f->lock(0, 1, LockKind::Exclusive, LockWait::FailAtOnce), kOsLockViolation);
  EXPECT_EQ(f->lock(0, 1, LockKind::Exclusive, LockWait::FailAtOnce), 0);
  // Failed calls are counted too: three opens with one refused, and one write that never reached
  // the file.
  EXPECT_EQ(fs.count(FileOp::Open), 3);
  EXPECT_EQ(fs.count(FileOp::Read), 2);
  EXPECT_EQ(fs.count(FileOp::Write), 1);
  // The refused attempt left no lock behind, so only the one granted after it is listed.
  EXPECT_EQ(fs.locks("t.dbf").size(), 1u);
  EXPECT_EQ(fs.readFile("t.dbf").value(), "0123");
}

TEST(MemoryFileSystemTest, AWaitingLockGetsAChanceToBeGranted) {
  MemoryFileSystem fs;
  fs.writeFile("t.dbf", "");
  auto a = fs.open("t.dbf", FileAccess::ReadWrite, FileShare::Shared).file;
  auto b = fs.open("t.dbf", FileAccess::ReadWrite, FileShare::Shared).file;
  a->lock(7, 1, LockKind::Exclusive, LockWait::FailAtOnce);
  // With no hook set, a lock that should wait reports a violation instead of blocking, since
  // nothing else in this single thread could release it.
  EXPECT_EQ(b->lock(7, 1, LockKind::Exclusive, LockWait::UntilGranted), kOsLockViolation);
  // The hook runs while `b` waits, and once `a` has let go inside it, the same request is granted.
  fs.onLockWait = [&] { a->unlock(7, 1); };
  EXPECT_EQ(b->lock(7, 1, LockKind::Exclusive, LockWait::UntilGranted), 0);
}

}  // namespace
}  // namespace przelicz
