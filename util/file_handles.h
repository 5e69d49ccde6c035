// The table of files that the file functions hold open: handle numbers, each with its file,
// its access and its current position.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "platform/files.h"

namespace przelicz {

class Process;

struct OpenFile {
  std::unique_ptr<File> file;
  bool canRead = true;
  bool canWrite = true;
  uint64_t position = 0;
};

class FileHandleTable {
 public:
  // Adds an open file and returns its handle: the lowest free number from 5 up (0 to 4 are
  // the standard handles of the console and never name a file here).
  int add(OpenFile file);
  // The file behind `handle`, or nullptr.
  OpenFile* find(int64_t handle);
  // Closes the file behind `handle`; false when there is none.
  bool close(int64_t handle);
  size_t size() const { return files_.size(); }

  // The operating-system code of the last file function (0 after success), for FERROR.
  int lastError = 0;

 private:
  std::map<int, OpenFile> files_;
};

// The process's table, made on first use.
FileHandleTable& fileHandles(Process& proc);

}  // namespace przelicz
