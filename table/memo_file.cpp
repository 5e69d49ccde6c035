#include "table/memo_file.h"

#include <cstring>

#include "table/table_description.h"

namespace przelicz {

std::string MemoFile::read(uint64_t block, int& error) {
  error = kOsOk;
  std::string text;
  if (block == 0 || !file_) return text;
  // Other processes write the memo file of a shared table: read under a shared lock.
  bool locked = shared_ && file_->lock(0, 1, LockKind::Shared, LockWait::UntilGranted) == kOsOk;
  uint64_t offset = block * kMemoBlockSize;
  char piece[kMemoBlockSize];
  for (;;) {
    IoResult got = file_->readAt(offset, piece, kMemoBlockSize);
    if (got.error != kOsOk) {
      error = got.error;
      break;
    }
    const void* end = std::memchr(piece, kEndOfFileMark, got.bytes);
    if (end) {
      text.append(piece, static_cast<const char*>(end) - piece);
      break;
    }
    text.append(piece, got.bytes);
    if (got.bytes < kMemoBlockSize) break;
    offset += kMemoBlockSize;
  }
  if (locked) file_->unlock(0, 1);
  return text;
}

std::optional<uint32_t> MemoFile::write(uint64_t oldBlock, std::string_view text) {
  if (text.empty()) return 0;
  if (!file_) return std::nullopt;
  bool locked = shared_ && file_->lock(0, 1, LockKind::Exclusive, LockWait::UntilGranted) == kOsOk;
  auto writeError = [this, locked]() -> std::optional<uint32_t> {
    if (locked) file_->unlock(0, 1);
    return std::nullopt;
  };

  // A text that fits one block with its end mark goes back where the old one was, but only
  // to a block the field really names: a number that a 4-byte header cannot hold, or one
  // past the end of the file (both read as the empty text), gets a new block at the end as
  // an empty field does. Writing it "in place" would land on a block that another record's
  // text owns or that the next new text will take.
  bool inPlace = oldBlock != 0 && oldBlock <= UINT32_MAX && text.size() < kMemoBlockSize - 1;
  if (inPlace) {
    uint64_t size = 0;
    inPlace = file_->size(size) == kOsOk && oldBlock * kMemoBlockSize < size;
  }
  uint32_t block = static_cast<uint32_t>(oldBlock);
  uint64_t nextFree = 0;
  if (!inPlace) {
    uint8_t header[4];
    if (file_->readAt(0, header, 4).bytes != 4) return writeError();
    block = readU32(header);
    // Block 0 is the memo header: a damaged "next free" of 0 must not overwrite it.
    if (block == 0) block = 1;
    nextFree = uint64_t{block} + text.size() / kMemoBlockSize + 1;
    if (nextFree > UINT32_MAX) return writeError();
  }
  size_t padding = kMemoBlockSize - text.size() % kMemoBlockSize;
  std::string bytes(text);
  bytes.append(padding, static_cast<char>(kEndOfFileMark));
  if (file_->writeAt(uint64_t{block} * kMemoBlockSize, bytes.data(), bytes.size()).bytes !=
      bytes.size()) {
    return writeError();
  }
  if (!inPlace) {
    uint8_t header[4];
    writeU32(header, static_cast<uint32_t>(nextFree));
    if (file_->writeAt(0, header, 4).bytes != 4) return writeError();
  }
  written_ = true;
  if (locked) file_->unlock(0, 1);
  return block;
}

}  // namespace przelicz
