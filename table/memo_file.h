// MemoFile: the memo file (".dbt") of an open table. 512-byte blocks; block 0 holds the
// number of the next free block, a text starts at a block and ends before the first 0x1A
// after it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace przelicz {

inline constexpr uint32_t kMemoBlockSize = 512;

class MemoFile {
 public:
  // Takes the opened file; `shared`: other processes use it too, so reads and writes go
  // under a lock of byte 0.
  void attach(std::unique_ptr<File> file, bool shared) {
    file_ = std::move(file);
    shared_ = shared;
  }
  void close() { file_.reset(); }
  bool isOpen() const { return file_ != nullptr; }
  File* file() const { return file_.get(); }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  // Whether a text was written since the last takeWritten(), which clears it.
  bool takeWritten() {
    const bool written = written_;
    written_ = false;
    return written;
  }

  // The text starting at `block` (block 0, or no file: the empty text). A block that cannot
  // be read ends the text there and sets `error` to the system's code (kOsOk otherwise).
  std::string read(uint64_t block, int& error);
  // Stores a text; returns the block number for the field (0 for the empty text), or
  // nothing when the file is missing, could not be written or (shared) its lock was
  // refused; nothing is written then. Free space starts at the larger of the header's
  // next-free number and the first block past the end of the file. A short text replaces
  // the old one at `oldBlock` when that block lies below both; any other text goes to the
  // start of the free space.
  std::optional<uint32_t> write(uint64_t oldBlock, std::string_view text);

 private:
  std::unique_ptr<File> file_;
  std::string name_;
  bool shared_ = false;
  bool written_ = false;
};

}  // namespace przelicz
