#include "platform/windows/windows_files.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_names.h"
#include "platform/windows/win32_api.h"

namespace przelicz {

namespace {

// The code of a failed call whose result is only a code, where 0 means success: a failure
// that left no code (the API does not promise it never does) still has to read as one.
int lastError() {
  DWORD error = GetLastError();
  return error == 0 ? kOsGeneralFailure : static_cast<int>(error);
}

OVERLAPPED at(uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

struct HeldLock {
  uint64_t offset, length;
  LockKind kind;
};

// Locking, once for the whole platform:
// - Windows locks do not stack the way the seam promises: an exclusive lock over a range
//   that the same handle holds already is refused (33) like anybody else's, and every shared
//   lock needs its own release. The handle therefore remembers its locks; asking again for a
//   range it holds as asked, or more strongly, succeeds without a second system lock.
// - Windows locks are mandatory: a locked range cannot be read or written through other
//   handles. A table's locks lie far beyond its data; a memo file's lock on its byte 0 keeps
//   that byte from the other programs while it is held, as it does between all of them.
// - The system releases the locks of a closed handle "when resources allow", not at once;
//   the handle releases its own before it closes, so that another program may lock at once.
class WindowsFile final : public File {
 public:
  WindowsFile(HANDLE handle, bool readOnly) : handle_(handle), readOnly_(readOnly) {}
  ~WindowsFile() override {
    for (const HeldLock& held : locks_) {
      OVERLAPPED o = at(held.offset);
      UnlockFileEx(handle_, 0, low(held.length), high(held.length), &o);
    }
    CloseHandle(handle_);
  }

  IoResult readAt(uint64_t offset, void* buffer, size_t length) override {
    IoResult result;
    if (int error = seek(offset)) {
      result.error = error;
      return result;
    }
    auto* out = static_cast<char*>(buffer);
    while (result.bytes < length) {
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(length - result.bytes, 1u << 30));
      DWORD got = 0;
      if (!ReadFile(handle_, out + result.bytes, chunk, &got, nullptr)) {
        result.error = lastError();
        break;
      }
      if (got == 0) break;  // end of file
      result.bytes += got;
    }
    return result;
  }

  IoResult writeAt(uint64_t offset, const void* data, size_t length) override {
    IoResult result;
    if (readOnly_) {
      result.error = kOsAccessDenied;
      return result;
    }
    if (int error = seek(offset)) {
      result.error = error;
      return result;
    }
    auto* in = static_cast<const char*>(data);
    while (result.bytes < length) {
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(length - result.bytes, 1u << 30));
      DWORD put = 0;
      if (!WriteFile(handle_, in + result.bytes, chunk, &put, nullptr)) {
        result.error = lastError();
        break;
      }
      if (put == 0) {
        result.error = kOsDiskFull;
        break;
      }
      result.bytes += put;
    }
    return result;
  }

  int size(uint64_t& bytes) override {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_, &size)) return lastError();
    bytes = static_cast<uint64_t>(size.QuadPart);
    return kOsOk;
  }

  int truncate(uint64_t length) override {
    if (readOnly_) return kOsAccessDenied;
    if (int error = seek(length)) return error;
    return SetEndOfFile(handle_) ? kOsOk : lastError();
  }

  int flush() override { return FlushFileBuffers(handle_) ? kOsOk : lastError(); }

  int lock(uint64_t offset, uint64_t length, LockKind kind, LockWait wait) override {
    for (const HeldLock& held : locks_) {
      if (held.offset == offset && held.length == length &&
          (held.kind == kind || held.kind == LockKind::Exclusive)) {
        return kOsOk;
      }
    }
    DWORD flags = kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if (wait == LockWait::FailAtOnce) flags |= LOCKFILE_FAIL_IMMEDIATELY;
    OVERLAPPED o = at(offset);
    // A synchronous handle: a waiting request returns only once the lock is granted.
    if (!LockFileEx(handle_, flags, 0, low(length), high(length), &o)) return lastError();
    locks_.push_back({offset, length, kind});
    return kOsOk;
  }

  int unlock(uint64_t offset, uint64_t length) override {
    OVERLAPPED o = at(offset);
    if (!UnlockFileEx(handle_, 0, low(length), high(length), &o)) return lastError();
    for (auto it = locks_.begin(); it != locks_.end(); ++it) {
      if (it->offset == offset && it->length == length) {
        locks_.erase(it);
        break;
      }
    }
    return kOsOk;
  }

 private:
  static DWORD low(uint64_t v) { return static_cast<DWORD>(v & 0xFFFFFFFFu); }
  static DWORD high(uint64_t v) { return static_cast<DWORD>(v >> 32); }

  int seek(uint64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) ? kOsOk : lastError();
  }

  HANDLE handle_;
  bool readOnly_;
  std::vector<HeldLock> locks_;
};

// Opens or creates through CreateFileA. Only files are opened: a directory is refused by the
// system itself with 5, as it is opened without backup semantics.
OpenResult openFile(std::string_view name, DWORD access, DWORD share, DWORD disposition,
                    DWORD attributes, bool readOnly) {
  OpenResult result;
  if ((result.error = unusableNameCode(name)) != kOsOk) return result;
  std::string path(name);
  HANDLE handle =
      CreateFileA(path.c_str(), access, share, nullptr, disposition, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // As the system reports it, 0 included: the table layer fails such an open without an
    // error record.
    result.error = static_cast<int>(GetLastError());
    return result;
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    // A device name (CON, NUL, COM1, ...) is no table.
    CloseHandle(handle);
    result.error = kOsAccessDenied;
    return result;
  }
  result.file = std::make_unique<WindowsFile>(handle, readOnly);
  return result;
}

}  // namespace

OpenResult WindowsFileSystem::open(std::string_view name, FileAccess access, FileShare share) {
  const bool readOnly = access == FileAccess::ReadOnly;
  return openFile(name, readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
                  share == FileShare::Shared ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, readOnly);
}

OpenResult WindowsFileSystem::create(std::string_view name) {
  // CREATE_ALWAYS with no sharing: a file that another handle has open is refused with 32
  // before anything is cut. A new table is marked for the next backup (the archive bit).
  return openFile(name, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_ARCHIVE,
                  false);
}

bool WindowsFileSystem::exists(std::string_view name) {
  if (name.empty() || name.back() == '\\' || name.back() == '/') return false;
  if (unusableNameCode(name) != kOsOk) return false;
  // The directory search matches names (and wildcards) the way the file system does.
  std::string pattern(name);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool file = false;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      file = true;
      break;
    }
    // A name without wildcards names one entry: a directory of that name is no file.
  } while (hasWildcards(pattern) && FindNextFileA(search, &found));
  FindClose(search);
  return file;
}

int WindowsFileSystem::erase(std::string_view name) {
  if (int unusable = unusableNameCode(name)) return unusable;
  std::string path(name);
  return DeleteFileA(path.c_str()) ? kOsOk : lastError();
}

int WindowsFileSystem::rename(std::string_view from, std::string_view to) {
  if (int unusable = unusableNameCode(from)) return unusable;
  if (int unusable = unusableNameCode(to)) return unusable;
  std::string source(from), target(to);
  // Without MOVEFILE_REPLACE_EXISTING an existing target is refused (183) and left alone.
  return MoveFileA(source.c_str(), target.c_str()) ? kOsOk : lastError();
}

int WindowsFileSystem::replaceWhole(std::string_view name, std::string_view data, ReplaceWay* way) {
  if (way) *way = ReplaceWay::NewFile;
  if (int unusable = unusableNameCode(name)) return unusable;
  const std::string target(name);
  // The new file beside the old one: GetTempFileNameA creates it under a name nobody uses.
  std::string folder(splitName(target).directory);
  if (folder.empty()) folder = ".";
  char temporary[MAX_PATH];
  if (GetTempFileNameA(folder.c_str(), "plg", 0, temporary) == 0) return lastError();
  int error = kOsOk;
  HANDLE handle = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = lastError();
  } else {
    while (!data.empty() && error == kOsOk) {
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
      DWORD written = 0;
      if (!WriteFile(handle, data.data(), chunk, &written, nullptr)) {
        error = lastError();
      } else if (written == 0) {
        error = kOsDiskFull;
      }
      data.remove_prefix(written);
    }
    // On the disk before it takes the name: a crash never leaves a short file in its place.
    if (error == kOsOk && !FlushFileBuffers(handle)) error = lastError();
    CloseHandle(handle);
  }
  if (error == kOsOk &&
      !MoveFileExA(temporary, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    error = lastError();
  if (error != kOsOk) DeleteFileA(temporary);
  return error;
}

LocalDate WindowsFileSystem::today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay};
}

}  // namespace przelicz
