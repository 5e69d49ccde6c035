#include "table/memo_file.h"

#include <algorithm>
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
  // Other programs write this file too: never without the lock. A lock the system refuses
  // outright (no lock support, too many locks; a busy one is waited for) writes nothing,
  // since two writers without it would hand out the same free block.
  if (shared_ && file_->lock(0, 1, LockKind::Exclusive, LockWait::UntilGranted) != kOsOk) {
    return std::nullopt;
  }
  auto writeError = [this]() -> std::optional<uint32_t> {
    if (shared_) file_->unlock(0, 1);
    return std::nullopt;
  };

  // Where the free space begins: at the header's next-free number, but never before the
  // end of the file. A damaged header whose number lies inside blocks in use would hand
  // out a block that another record's text owns (a block cut short at the end counts as
  // used).
  uint8_t header[4];
  uint64_t size = 0;
  if (file_->readAt(0, header, 4).bytes != 4 || file_->size(size) != kOsOk) return writeError();
  const uint64_t pastEnd = (size + kMemoBlockSize - 1) / kMemoBlockSize;
  // Block 0 is the memo header: a damaged "next free" of 0 must not overwrite it.
  const uint64_t headerFree = std::max<uint64_t>(readU32(header), 1);
  const uint64_t freeFrom = std::max(headerFree, pastEnd);

  // A text that fits one block with its end mark goes back where the old one was, but only
  // to a block below both the header's number and the end of the file. One at or past the
  // header's number is free space to every program that trusts the header, and the next
  // new text another program writes would land on it; one past the end of the file (also
  // a number that a 4-byte header cannot hold) reads as the empty text. Such a field gets a
  // new block as an empty one does.
  const bool inPlace =
      oldBlock != 0 && oldBlock < std::min(headerFree, pastEnd) && text.size() < kMemoBlockSize - 1;
  uint64_t block = oldBlock;
  uint64_t nextFree = 0;
  bool endMarkFirst = false;
  if (!inPlace) {
    block = freeFrom;
    // A text may run to the end of the file without its end mark (a damaged file, or one cut
    // short): it would read on into whatever is written after it. When the last block holds
    // no 0x1A, the file gets one at its end first (in a block of its own when the new text
    // would start right there).
    if (pastEnd > 1) {
      char last[kMemoBlockSize];
      const uint64_t from = (pastEnd - 1) * kMemoBlockSize;
      IoResult got = file_->readAt(from, last, size - from);
      if (got.bytes != size - from) return writeError();
      endMarkFirst = std::memchr(last, kEndOfFileMark, got.bytes) == nullptr;
      if (endMarkFirst && block * kMemoBlockSize == size) ++block;
    }
    nextFree = block + text.size() / kMemoBlockSize + 1;
    if (nextFree > UINT32_MAX) return writeError();
  }
  // The mark first: alone it changes no text, while a new text without it would.
  const uint8_t mark = kEndOfFileMark;
  if (endMarkFirst && file_->writeAt(size, &mark, 1).bytes != 1) return writeError();
  size_t padding = kMemoBlockSize - text.size() % kMemoBlockSize;
  std::string bytes(text);
  bytes.append(padding, static_cast<char>(kEndOfFileMark));
  if (file_->writeAt(block * kMemoBlockSize, bytes.data(), bytes.size()).bytes != bytes.size()) {
    return writeError();
  }
  if (!inPlace) {
    writeU32(header, static_cast<uint32_t>(nextFree));
    if (file_->writeAt(0, header, 4).bytes != 4) return writeError();
  }
  written_ = true;
  if (shared_) file_->unlock(0, 1);
  return static_cast<uint32_t>(block);
}

}  // namespace przelicz
