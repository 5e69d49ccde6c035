/*
 * Wraps the descriptor of a regular file as the File that callers read, write, lock and close.
 * adoptDescriptor checks the descriptor, takes the share-mode guard, cuts the file if asked, and
 * only then builds a PosixFile, so no handle exists before its guard is settled. From then on the
 * sentinel, the byte-range locks and a held lease live on that one descriptor. The process-wide
 * LeasedFiles list has to mirror the lease, so the handle enters its key when it is built and
 * removes it when it is destroyed.
 */
#include "platform/posix/posix_files_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "platform/posix/posix_files_errors.h"
#include "platform/posix/posix_files_locks.h"

namespace przelicz::posix_files {

namespace {

class PosixFile final : public File {
 public:
  PosixFile(Descriptor fd, bool readOnly, bool writableDescriptor)
      : fd_(std::move(fd)), readOnly_(readOnly), writableDescriptor_(writableDescriptor) {}
  ~PosixFile() override {
    fd_.reset();  // ends the lease too
    // Only after the close: with the key gone while the lease still stood, another open in this
    // process would no longer be stopped by the list and would break the lease.
    if (leased_) LeasedFiles::ofProcess().remove(leaseKey_);
  }

  // Records the lease this handle holds, so that the process never opens the file again.
  void holdLease(LeasedFiles::Key key) {
    LeasedFiles::ofProcess().add(key);
    leased_ = true;
    leaseKey_ = key;
  }
  void setGuard(std::string_view guard) { guard_ = guard; }
  std::string_view exclusiveGuard() const override { return guard_; }

  IoResult readAt(uint64_t offset, void* buffer, size_t length) override {
    IoResult result;
    auto* out = static_cast<char*>(buffer);
    // pread may give less than asked, so the rest is asked for again: of 100 bytes with 60
    // delivered, the next call wants 40 at offset + 60. Bytes read before an error or the end of
    // the file stay counted.
    while (result.bytes < length) {
      ssize_t n = ::pread(fd_.get(), out + result.bytes, length - result.bytes,
                          static_cast<off_t>(offset + result.bytes));
      if (n < 0) {
        if (errno == EINTR) continue;
        result.error = osCodeFromErrno(errno, Io::Read);
        break;
      }
      if (n == 0) break;  // end of file
      result.bytes += static_cast<size_t>(n);
    }
    return result;
  }

  IoResult writeAt(uint64_t offset, const void* data, size_t length) override {
    IoResult result;
    if (readOnly_) {
      result.error = kOsAccessDenied;
      return result;
    }
    auto* in = static_cast<const char*>(data);
    while (result.bytes < length) {
      ssize_t n = ::pwrite(fd_.get(), in + result.bytes, length - result.bytes,
                           static_cast<off_t>(offset + result.bytes));
      if (n < 0) {
        if (errno == EINTR) continue;
        result.error = osCodeFromErrno(errno, Io::Write);
        break;
      }
      // Zero bytes written is no progress and sets no errno; without this exit the loop could
      // repeat the same call forever.
      if (n == 0) {
        result.error = kOsDiskFull;
        break;
      }
      result.bytes += static_cast<size_t>(n);
    }
    return result;
  }

  int size(uint64_t& bytes) override {
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0) return osCodeFromErrno(errno);
    bytes = static_cast<uint64_t>(st.st_size);
    return kOsOk;
  }

  int truncate(uint64_t length) override {
    if (readOnly_) return kOsAccessDenied;
    while (::ftruncate(fd_.get(), static_cast<off_t>(length)) != 0) {
      if (errno != EINTR) return osCodeFromErrno(errno, Io::Write);
    }
    return kOsOk;
  }

  int flush() override {
    // fdatasync writes the data and the metadata needed to read it back, such as a changed size,
    // but may leave out timestamps.
    while (::fdatasync(fd_.get()) != 0) {
      if (errno != EINTR) return osCodeFromErrno(errno, Io::Write);
    }
    return kOsOk;
  }

  int lock(uint64_t offset, uint64_t length, LockKind kind, LockWait wait) override {
    // The kernel refuses a write lock on a descriptor not open for writing, hence the test of the
    // descriptor and not of readOnly_.
    short type = (kind == LockKind::Exclusive && writableDescriptor_) ? F_WRLCK : F_RDLCK;
    return setLock(fd_.get(), type, offset, length, wait == LockWait::UntilGranted);
  }

  int unlock(uint64_t offset, uint64_t length) override {
    return setLock(fd_.get(), F_UNLCK, offset, length, false);
  }

 private:
  Descriptor fd_;
  bool readOnly_;
  bool writableDescriptor_;
  // A view, not a copy: the text must outlive the handle, as the string literals returned by
  // guardText do.
  std::string_view guard_ = "sentinel";
  bool leased_ = false;
  LeasedFiles::Key leaseKey_{};
};

}  // namespace

OpenResult adoptDescriptor(Descriptor descriptor, bool readOnly, bool writable, FileShare share,
                           bool lease, Purpose purpose) {
  const int fd = descriptor.get();
  OpenResult result;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result.error = kOsAccessDenied;
    return result;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  LeaseOutcome outcome = LeaseOutcome::Failed;
  int error = takeGuard(fd, writable, share, lease, outcome);
  if (error == kOsOk && purpose == Purpose::Cut) {
    while (::ftruncate(fd, 0) != 0 && error == kOsOk) {
      if (errno != EINTR) error = osCodeFromErrno(errno, Io::Write);
    }
    // Cut: what follows is the new file's, guarded as any exclusive handle of a new file.
    if (outcome == LeaseOutcome::Granted) ::fcntl(fd, F_SETLEASE, F_UNLCK);
    // Skips the block below, so a lease already given up is not entered in LeasedFiles and the
    // guard text stays "sentinel".
    lease = false;
  }
  if (error != kOsOk) {
    result.error = error;  // the descriptor's close ends the sentinel lock and the lease too
    return result;
  }
  auto file = std::make_unique<PosixFile>(std::move(descriptor), readOnly, writable);
  if (share == FileShare::Exclusive && lease) {
    if (outcome == LeaseOutcome::Granted) file->holdLease({st.st_dev, st.st_ino});
    file->setGuard(guardText(outcome));
  }
  result.file = std::move(file);
  return result;
}

}  // namespace przelicz::posix_files
