// Files in memory, with the contract of the real platforms: share modes and byte-range locks
// conflict between handles (also two handles of one process), names of existing files are
// found without regard to case as on POSIX, and errors come as the same OsCodes. A test can
// make the n-th open, read, write or lock fail, and count the operations that reached it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"

namespace przelicz {

enum class FileOp { Open, Read, Write, Lock };

struct MemoryLockRange {
  uint64_t offset = 0;
  uint64_t length = 0;
  LockKind kind = LockKind::Exclusive;
  int handle = 0;
};

class MemoryFileSystem final : public FileSystem {
 public:
  MemoryFileSystem();
  ~MemoryFileSystem() override;

  OpenResult open(std::string_view name, FileAccess access, FileShare share) override;
  OpenResult create(std::string_view name) override;
  bool exists(std::string_view name) override;
  std::string actualName(std::string_view name) override;
  int erase(std::string_view name) override;
  int rename(std::string_view from, std::string_view to) override;
  int replaceWhole(std::string_view name, std::string_view data, ReplaceWay* way) override;
  LocalDate today() override { return date; }

  // The test's side. Names are taken as the program gives them (either separator).
  // Writes a whole file, creating the directories on its way.
  void writeFile(std::string_view name, std::string_view bytes);
  // The bytes of a file, or nothing when there is no such file (exact name).
  std::optional<std::string> readFile(std::string_view name) const;
  void makeDirectory(std::string_view name);
  // The n-th operation of kind `op` from now on (1: the next one) fails with `osCode`.
  void failNth(FileOp op, int nth, int osCode);
  // How many operations of kind `op` were asked for so far (failed ones included).
  int count(FileOp op) const;
  // The byte ranges locked in a file now, by any handle.
  std::vector<MemoryLockRange> locks(std::string_view name) const;

  LocalDate date{2026, 12, 15};
  // A lock that waits cannot be granted while the holder is in the same thread: instead of
  // hanging, the file system calls this (a test may release the holder there) and fails
  // the request with 33 when the conflict is still there.
  std::function<void()> onLockWait;

  struct Node;

 private:
  friend class MemoryFile;
  std::string resolve(std::string_view name) const;
  bool entryExists(const std::string& key) const;
  bool parentExists(const std::string& key) const;
  int missingCode(const std::string& key) const;
  bool injectedFailure(FileOp op, int& osCode);

  std::map<std::string, std::shared_ptr<Node>> files_;
  std::set<std::string> directories_;
  std::map<FileOp, int> counts_;
  std::map<FileOp, std::pair<int, int>> injections_;  // remaining count, code
  int nextHandle_ = 1;
};

}  // namespace przelicz
