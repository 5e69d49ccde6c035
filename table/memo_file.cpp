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
  const uint64_t textBlocks = text.size() / kMemoBlockSize + 1;
  // Block 0 is the memo header: a damaged "next free" of 0 must not overwrite it.
  uint64_t headerFree = std::max<uint64_t>(readU32(header), 1);
  // A sound file ends at its next-free block (a text fills its last block, or ends in it).
  // A number a little past the end is left by a writer stopped between raising it and
  // writing its text, or by a copy cut short: it is kept as long as the gap is no larger
  // than the text written now, so the file grows by at most twice the text. A number
  // further out is damage (a bit flip, a stray write): trusting it would make a file of
  // gigabytes of zeros that no text names, which every backup reads and a file system
  // without sparse files has to hold. The text then goes right past the end.
  if (headerFree > pastEnd + textBlocks) headerFree = std::max<uint64_t>(pastEnd, 1);
  const uint64_t freeFrom = std::max(headerFree, pastEnd);

  // A text that fits one block with its end mark goes back where the old one was, but only
  // to a block below both the header's number and the end of the file. One at or past the
  // header's number is free space to every program that trusts the header, and the next
  // new text another program writes would land on it; one past the end of the file (also
  // a number that a 4-byte header cannot hold) reads as the empty text. Such a field gets a
  // new block as an empty one does, and so does one whose block another text reads too.
  const bool inPlace = oldBlock != 0 && oldBlock < std::min(headerFree, pastEnd) &&
                       text.size() < kMemoBlockSize - 1 && mayReplace(oldBlock);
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
    nextFree = block + textBlocks;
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

void MemoFile::noteBlockNames(const std::vector<uint64_t>& blocks, bool complete) {
  names_.clear();
  for (uint64_t block : blocks) {
    if (block != 0) ++names_[block];
  }
  namesKnown_ = true;
  inPlaceAllowed_ = complete;
}

void MemoFile::renamed(uint64_t from, uint64_t to) {
  if (from == to) return;
  if (auto it = names_.find(from); it != names_.end() && --it->second == 0) names_.erase(it);
  if (to != 0) ++names_[to];
}

bool MemoFile::mayReplace(uint64_t block) {
  if (!namesKnown_ || !inPlaceAllowed_) return false;
  // The field itself is one of the names.
  if (auto it = names_.find(block); it != names_.end() && it->second > 1) return false;
  // A text starting before the block runs on into it unless an end mark comes first; texts
  // start at block boundaries, so an end mark in the block just before ends every one of
  // them (the text of a sound file always ends in its last block). Block 0 is the header,
  // where no text starts.
  if (block == 1) return true;
  char before[kMemoBlockSize];
  IoResult got = file_->readAt((block - 1) * kMemoBlockSize, before, kMemoBlockSize);
  return got.error == kOsOk && got.bytes == kMemoBlockSize &&
         std::memchr(before, kEndOfFileMark, kMemoBlockSize) != nullptr;
}

}  // namespace przelicz
