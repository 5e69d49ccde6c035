// MemoFile: the memo file (".dbt") of an open table. 512-byte blocks; block 0 holds the
// number of the next free block, a text starts at a block and ends before the first 0x1A
// after it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
    forgetBlockNames();
  }
  void close() {
    file_.reset();
    forgetBlockNames();
  }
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
  // next-free number and the first block past the end of the file; a next-free number
  // further past the end than the text's own blocks is taken as damaged, and the free space
  // starts right past the end. A short text replaces the old one at `oldBlock` when that
  // block lies below both, no other field names it and no text before it runs on into it;
  // any other text goes to the start of the free space. The caller tells the block names
  // of its fields (noteBlockNames, renamed) before and after.
  std::optional<uint32_t> write(uint64_t oldBlock, std::string_view text);

  // The blocks the table's memo fields name, one entry per field (0 for none), gathered
  // once before the first write: a text is replaced in place only in a block that no other
  // field names, since two records may name one block (a program that copied a record, a
  // damaged pointer) and the other record's text would change with it. `complete`: every
  // record could be read; otherwise no text is replaced in place.
  //
  // Our own writes keep the names up to date (renamed). Another process's writes to a
  // shared table are not seen: a record it appends or points at a block after the names
  // were gathered, for instance by copying one of our records, may still share a block
  // with one of ours, and our next short text for that field is written over it in place.
  // Its own in-place writes are its own program's rule.
  bool blockNamesKnown() const { return namesKnown_; }
  void noteBlockNames(const std::vector<uint64_t>& blocks, bool complete);
  // A field that named `from` names `to` now.
  void renamed(uint64_t from, uint64_t to);

 private:
  std::unique_ptr<File> file_;
  std::string name_;
  bool shared_ = false;
  bool written_ = false;

  void forgetBlockNames() {
    namesKnown_ = false;
    inPlaceAllowed_ = false;
    names_.clear();
  }
  // Whether a short text for the field naming `block` may be written over it.
  bool mayReplace(uint64_t block);

  // How many fields name each block (blocks named by none are absent).
  std::unordered_map<uint64_t, uint32_t> names_;
  bool namesKnown_ = false;
  bool inPlaceAllowed_ = false;
};

}  // namespace przelicz
