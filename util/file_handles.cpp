/*
 * Keeps open files in an ordered map keyed by handle number, one table per process.
 */
#include "util/file_handles.h"

#include <cstdint>

#include "core/process.h"

namespace przelicz {

namespace {
constexpr int kFirstHandle = 5;
}

int FileHandleTable::add(OpenFile file) {
  int handle = kFirstHandle;
  // The map runs in ascending order, so the first number that differs from the counter marks a
  // gap: with 5, 6 and 8 open, the new handle is 7.
  for (const auto& [number, unused] : files_) {
    if (number != handle) break;
    ++handle;
  }
  files_.emplace(handle, std::move(file));
  return handle;
}

OpenFile* FileHandleTable::find(int64_t handle) {
  // The range is checked before the narrowing cast, so an oversized number cannot wrap onto an
  // open handle.
  if (handle < kFirstHandle || handle > INT32_MAX) return nullptr;
  auto it = files_.find(static_cast<int>(handle));
  return it == files_.end() ? nullptr : &it->second;
}

bool FileHandleTable::close(int64_t handle) {
  if (find(handle) == nullptr) return false;
  files_.erase(static_cast<int>(handle));
  return true;
}

FileHandleTable& fileHandles(Process& proc) {
  if (!proc.fileHandles) proc.fileHandles = std::make_shared<FileHandleTable>();
  return *proc.fileHandles;
}

}  // namespace przelicz
