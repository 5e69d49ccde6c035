// Opening, committing and closing a table, and its header.
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "runtime/core/process.h"
#include "table/table_errors.h"
#include "table/table_names.h"
#include "table/work_area.h"
#include "table/work_area_registry.h"

namespace przelicz {

namespace {

// Runs `fn` when the scope is left, unless dismissed: keeps a table consistent when the
// error handling unwinds the stack (quit or BREAK) in the middle of an operation.
template <typename Fn>
class OnExit {
 public:
  explicit OnExit(Fn fn) : fn_(std::move(fn)) {}
  ~OnExit() {
    if (armed_) fn_();
  }
  void dismiss() { armed_ = false; }

 private:
  Fn fn_;
  bool armed_ = true;
};

// Where a name without a directory part is found: the first search directory that holds
// it, or the bare name.
std::string locateFile(Process& proc, const std::string& name) {
  if (hasDirectoryPart(name)) return name;
  for (const std::string& dir : searchDirectories(proc.settings)) {
    std::string candidate = dir.empty() ? name : inDirectory(dir, name);
    if (proc.platform.files.exists(candidate)) return candidate;
  }
  return name;
}

}  // namespace

std::string_view driverName(Driver driver) {
  switch (driver) {
    case Driver::Dbf:
      return "DBF";
    case Driver::DbfDbt:
      return "DBFDBT";
    case Driver::DbfNtx:
      break;
  }
  return "DBFNTX";
}

std::optional<Driver> driverFromName(std::string_view name) {
  if (name == "DBF") return Driver::Dbf;
  if (name == "DBFDBT") return Driver::DbfDbt;
  if (name == "DBFNTX") return Driver::DbfNtx;
  return std::nullopt;
}

WorkArea::WorkArea(Process& proc, int number, Driver driver)
    : proc_(proc), number_(number), driver_(driver) {}

WorkArea::~WorkArea() {
  emergencyFlush();
  closeFiles();
}

ErrorAnswer WorkArea::reportError(ErrorRecord& record) {
  record.severity = 2;
  record.subsystem = driverName(driver_);
  return raiseError(proc_, record);
}

ErrorAnswer WorkArea::reportError(const ErrorSpec& raised) {
  ErrorRecord record = makeError(proc_, raised);
  return reportError(record);
}

void WorkArea::closeFiles() {
  store_.detach();
  dataFile_.reset();
  memoFile_.reset();
  fileLocked_ = headerLocked_ = false;
  lockedRecords_.clear();
}

bool WorkArea::openTable(const OpenInfo& info) {
  WorkAreaRegistry& registry = tables(proc_);
  if (registry.numberForAlias(info.alias)) {
    raiseCommandError(proc_, kErrAliasDup, kSubAliasInUse, info.alias, true);
    return false;
  }
  if (!validAlias(info.alias)) {
    raiseCommandError(proc_, kErrAliasChars, kSubAliasIllegal, info.alias, true);
    return false;
  }
  if (!registry.registerAlias(info.alias, number_)) {
    raiseCommandError(proc_, kErrAliasDup, kSubAliasInUse, info.alias, true);
    return false;
  }
  alias_ = info.alias;
  aliasRegistered_ = true;
  shared_ = info.shared;
  readOnly_ = info.readOnly;

  // A failed open leaves nothing behind, also when the handler unwinds the stack.
  OnExit undo([this, &registry] {
    closeFiles();
    registry.freeAlias(alias_);
    aliasRegistered_ = false;
  });
  if (!openDataFile(info) || !readTableHeader()) return false;

  buffer_.assign(table_.recordLength, ' ');
  store_.attach(dataFile_.get(), table_.headerLength, table_.recordLength, !shared_);
  bufferValid_ = false;
  undo.dismiss();
  moveToFirst();
  return true;
}

bool WorkArea::openDataFile(const OpenInfo& info) {
  FileAccess access = readOnly_ ? FileAccess::ReadOnly : FileAccess::ReadWrite;
  FileShare share = shared_ ? FileShare::Shared : FileShare::Exclusive;
  std::optional<ErrorRecord> error;
  for (;;) {
    std::string path = locateFile(proc_, info.fileName);
    OpenResult opened = proc_.platform.files.open(path, access, share);
    if (opened.file) {
      dataFile_ = std::move(opened.file);
      fileName_ = path;
      return true;
    }
    if (opened.error == kOsOk) return false;
    // Access denied counts as the file being in use, as the programs sharing the tables
    // have always seen it.
    int osCode = opened.error == kOsAccessDenied ? kOsSharingViolation : opened.error;
    if (!error) {
      error = makeError(proc_, {.genCode = kErrOpen,
                                .subCode = kSubOpenError,
                                .flags = kCanRetry | kCanDefault,
                                .filename = info.fileName});
    }
    error->osCode = osCode;
    if (reportError(*error) != ErrorAnswer::Retry) return false;
  }
}

bool WorkArea::readTableHeader() {
  ErrorRecord corrupt = makeError(proc_, {.genCode = kErrCorruption,
                                          .subCode = kSubCorruption,
                                          .flags = kCanRetry | kCanDefault,
                                          .filename = fileName_});
  auto corruption = [this, &corrupt] { return reportError(corrupt); };
  std::vector<uint8_t> area;
  for (;;) {
    uint8_t header[kHeaderSize];
    IoResult got = dataFile_->readAt(0, header, kHeaderSize);
    if (got.bytes == kHeaderSize && versionAccepted(header[0])) {
      parseHeader(header, table_);
      area.assign(descriptorSlots(table_) * kDescriptorSize, 0);
      got = dataFile_->readAt(kHeaderSize, area.data(), area.size());
      if (got.bytes == area.size()) break;
    }
    if (corruption() != ErrorAnswer::Retry) return false;
  }
  if (parseDescriptors(area.data(), area.size() / kDescriptorSize, table_) != DescriptorCheck::Ok) {
    corruption();  // whatever the answer, such a table cannot be opened
    return false;
  }
  if (table_.memo && !openMemoFile()) return false;
  recordCount_ = recordCountFromSize();
  return true;
}

bool WorkArea::openMemoFile() {
  memoFileName_ = withExtension(fileName_, kMemoExtension);
  FileAccess access = readOnly_ ? FileAccess::ReadOnly : FileAccess::ReadWrite;
  FileShare share = shared_ ? FileShare::Shared : FileShare::Exclusive;
  std::optional<ErrorRecord> error;
  for (;;) {
    if (driver_ != Driver::Dbf) {
      OpenResult opened = proc_.platform.files.open(memoFileName_, access, share);
      if (opened.file) {
        memoFile_ = std::move(opened.file);
        return true;
      }
    }
    if (!error) {
      error = makeError(proc_, {.genCode = kErrOpen,
                                .subCode = kSubOpenError,
                                .flags = kCanRetry | kCanDefault,
                                .filename = memoFileName_});
    }
    if (reportError(*error) != ErrorAnswer::Retry) return false;
  }
}

uint32_t WorkArea::recordCountFromSize() {
  uint64_t size = 0;
  if (!dataFile_ || dataFile_->size(size) != kOsOk) return recordCount_;
  // A file shorter than its header has no records (not a negative count taken as a huge
  // unsigned one).
  if (size <= table_.headerLength) return 0;
  uint64_t count = (size - table_.headerLength) / table_.recordLength;
  return count > UINT32_MAX - 1 ? UINT32_MAX - 1 : static_cast<uint32_t>(count);
}

bool WorkArea::writeTableHeader() {
  auto writeError = [this] {
    reportError({.genCode = kErrWrite, .subCode = kSubWriteError});
    return false;
  };
  uint8_t header[kHeaderSize] = {};
  uint8_t version = table_.version;
  if (table_.memo && version != 0x30 && version != 0x31) version = kVersionWithMemo;
  header[0] = version;
  LocalDate today = proc_.platform.files.today();
  header[1] = static_cast<uint8_t>(((today.year - 1900) % 256 + 256) % 256);
  header[2] = static_cast<uint8_t>(today.month);
  header[3] = static_cast<uint8_t>(today.day);
  header[28] = static_cast<uint8_t>((table_.productionIndex ? 1 : 0) |
                                    (table_.memo && version == kVersion30 ? 2 : 0));
  header[29] = table_.codePage;

  bool tookLock = false;
  if (shared_) {
    // Other programs write this header too: never without the header lock. A lock the
    // system refuses outright (it is not merely busy: that one is waited for) fails the
    // rewrite; the header stays out of date, so a later commit or close tries again.
    if (!headerLocked_) {
      if (!lockBytes(LockOp::HeaderLock)) return writeError();
      tookLock = true;
    }
    recordCount_ = recordCountFromSize();
  } else {
    uint64_t end = table_.headerLength + uint64_t{recordCount_} * table_.recordLength;
    uint8_t mark = kEndOfFileMark;
    IoResult wrote = dataFile_->writeAt(end, &mark, 1);
    if (wrote.bytes != 1 || dataFile_->truncate(end + 1) != kOsOk) return writeError();
  }
  OnExit release([this, tookLock] {
    if (tookLock) lockBytes(LockOp::HeaderUnlock);
  });
  writeU32(header + 4, recordCount_);
  writeU16(header + 8, table_.headerLength);
  // A record longer than 65535 bytes (character fields of up to 65535 each allow it) has no
  // 16-bit form: the word stays as it was read rather than become its low 16 bits, which
  // would tell other programs a record length that matches nothing.
  writeU16(header + 10, table_.recordLength <= UINT16_MAX
                            ? static_cast<uint16_t>(table_.recordLength)
                            : table_.storedRecordLength);
  IoResult wrote = dataFile_->writeAt(0, header, kHeaderSize);
  if (wrote.bytes != kHeaderSize) return writeError();
  dataWritten_ = true;
  headerOutOfDate_ = false;
  return true;
}

bool WorkArea::flushPending() {
  if (!storeRecord()) return false;
  if (int error = store_.flush(); error != kOsOk) {
    reportError({.genCode = kErrWrite, .subCode = kSubWriteError});
    return false;
  }
  return true;
}

void WorkArea::emergencyFlush() {
  if (!dataFile_) return;
  if (recordChanged_ && positioned_) {
    if (store_.write(recordNumber_, buffer_.data(), touchedFrom_, touchedTo_).bytes ==
        table_.recordLength) {
      recordChanged_ = false;
      touchedFrom_ = touchedTo_ = 0;
    }
  }
  store_.flush();
}

bool WorkArea::commitTable() {
  bool ok = flushPending();
  if (headerOutOfDate_ && !writeTableHeader()) ok = false;
  if (proc_.settings.hardCommit) {
    if (dataWritten_ && dataFile_) dataFile_->flush();
    if (memoWritten_ && memoFile_) memoFile_->flush();
  }
  dataWritten_ = memoWritten_ = false;
  return ok;
}

void WorkArea::closeTable() {
  if (aliasRegistered_) {
    tables(proc_).freeAlias(alias_);
    aliasRegistered_ = false;
  }
  if (dataFile_) {
    // Whatever the error handling does on the way, the records reach the file if they can
    // and the files are closed.
    OnExit close([this] {
      emergencyFlush();
      closeFiles();
    });
    flushPending();
    unlockRequest(0);
    if (headerOutOfDate_) writeTableHeader();
    if (proc_.settings.hardCommit) commitTable();
  }
  closeFiles();
  buffer_.clear();
  bufferValid_ = false;
}

}  // namespace przelicz
