// Opening, committing and closing a table, and its header.
#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/on_exit.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "table/table_context.h"
#include "table/table_errors.h"
#include "table/table_names.h"
#include "table/work_area.h"

namespace przelicz {

namespace {

// The last part of a name, after its last separator of any platform.
std::string_view lastPart(std::string_view name) { return przelicz::lastPart(name, "\\/:"); }

// The name to open for `name` in one directory, or nothing when no form of it is there.
// Where several files differ only in case, the first that the presence check of the program
// would find is taken: the name's last part in upper case, then in lower case, then as
// written, each spelled exactly so; otherwise the file that the name itself leads to (the
// single one that matches without regard to case). The name as written is kept whenever
// it leads to that same file, so that messages show the name as the program wrote it.
std::optional<std::string> tableName(FileSystem& files, const std::string& name) {
  const std::string itself = files.actualName(name);
  const std::string_view last = lastPart(name);
  const std::string_view directory = std::string_view(name).substr(0, name.size() - last.size());
  const std::string upper = std::string(directory) + upperAscii(last);
  const std::string lower = std::string(directory) + lowerAscii(last);
  for (const std::string& form : {upper, lower}) {
    const std::string found = files.actualName(form);
    if (found.empty() || lastPart(found) != lastPart(form)) continue;
    return found == itself ? name : form;
  }
  if (itself.empty()) return std::nullopt;
  return name;
}

// Where a table name is found: the first search directory (just the name's own, when it
// has a directory part) that holds it, in the form that tableName picks; or the name as
// written, for the open to report missing.
std::string locateFile(TableContext& context, const std::string& name) {
  for (const std::string& candidate : lookupNames(context.settings(), name)) {
    if (auto found = tableName(context.files(), candidate)) return *found;
  }
  return name;
}

// With the INFO switch, says how an exclusive open keeps other programs out of `name`: on
// POSIX a write lease, or the sentinel lock alone and why.
void noteExclusiveGuard(TableContext& context, const std::string& name, const File& file) {
  if (!context.infoWanted() || file.exclusiveGuard().empty()) return;
  std::string line = "Exclusive use of " + name + ": ";
  line += file.exclusiveGuard();
  line += '\n';
  context.writeInfo(line);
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

WorkArea::WorkArea(TableContext& context, int number, Driver driver)
    : context_(context), settings_(context.settings()), number_(number), driver_(driver) {
  newTableSerial();
}

void WorkArea::newTableSerial() {
  static std::atomic<uint64_t> last{0};
  tableSerial_ = last.fetch_add(1, std::memory_order_relaxed) + 1;
}

WorkArea::~WorkArea() {
  emergencyFlush();
  closeFiles();
}

ErrorAnswer WorkArea::reportError(ErrorRecord& record) {
  record.severity = 2;
  record.subsystem = driverName(driver_);
  return context_.raiseError(record);
}

ErrorAnswer WorkArea::reportError(const ErrorSpec& raised) {
  ErrorRecord record = context_.makeError(raised);
  return reportError(record);
}

void WorkArea::closeFiles() {
  newTableSerial();
  record_.release();
  store_.detach();
  dataFile_.reset();
  memo_.close();
  locks_.clear();
}

bool WorkArea::openTable(const OpenInfo& info) {
  if (context_.numberForAlias(info.alias)) {
    raiseCommandError(context_, kErrAliasDup, kSubAliasInUse, info.alias, true);
    return false;
  }
  if (!validAlias(info.alias)) {
    raiseCommandError(context_, kErrAliasChars, kSubAliasIllegal, info.alias, true);
    return false;
  }
  if (!context_.registerAlias(info.alias, number_)) {
    raiseCommandError(context_, kErrAliasDup, kSubAliasInUse, info.alias, true);
    return false;
  }
  alias_ = info.alias;
  aliasRegistered_ = true;
  shared_ = info.shared;
  readOnly_ = info.readOnly;

  // A failed open leaves nothing behind, also when the handler unwinds the stack.
  OnExit undo([this] {
    closeFiles();
    context_.freeAlias(alias_);
    aliasRegistered_ = false;
  });
  if (!openDataFile(info) || !readTableHeader()) return false;

  record_.reset(table_.recordLength);
  store_.attach(dataFile_.get(), table_.headerLength, table_.recordLength, !shared_);
  undo.dismiss();
  moveToFirst();
  return true;
}

bool WorkArea::openDataFile(const OpenInfo& info) {
  FileAccess access = readOnly_ ? FileAccess::ReadOnly : FileAccess::ReadWrite;
  FileShare share = shared_ ? FileShare::Shared : FileShare::Exclusive;
  std::optional<ErrorRecord> error;
  for (;;) {
    std::string path = locateFile(context_, info.fileName);
    OpenResult opened = context_.files().open(path, access, share);
    if (opened.file) {
      if (!shared_) noteExclusiveGuard(context_, path, *opened.file);
      dataFile_ = std::move(opened.file);
      fileName_ = path;
      return true;
    }
    if (opened.error == kOsOk) return false;
    // Access denied counts as the file being in use, as the programs sharing the tables
    // have always seen it.
    int osCode = opened.error == kOsAccessDenied ? kOsSharingViolation : opened.error;
    if (!error) {
      error = context_.makeError({.genCode = kErrOpen,
                                  .subCode = kSubOpenError,
                                  .flags = kCanRetry | kCanDefault,
                                  .filename = info.fileName});
    }
    error->osCode = osCode;
    if (reportError(*error) != ErrorAnswer::Retry) return false;
  }
}

bool WorkArea::readTableHeader() {
  ErrorRecord corrupt = context_.makeError({.genCode = kErrCorruption,
                                            .subCode = kSubCorruption,
                                            .flags = kCanRetry | kCanDefault,
                                            .filename = fileName_});
  for (;;) {
    newTableSerial();
    const TableHeader::Read read = TableHeader::read(*dataFile_, table_);
    if (read == TableHeader::Read::Ok) break;
    // Descriptors that do not describe a table stay so: whatever the answer, such a table
    // cannot be opened.
    if (reportError(corrupt) != ErrorAnswer::Retry || read == TableHeader::Read::Corrupt) {
      return false;
    }
  }
  if (table_.memo && !openMemoFile()) return false;
  recountRecords();
  return true;
}

bool WorkArea::openMemoFile() {
  memo_.setName(withExtension(fileName_, kMemoExtension));
  FileAccess access = readOnly_ ? FileAccess::ReadOnly : FileAccess::ReadWrite;
  FileShare share = shared_ ? FileShare::Shared : FileShare::Exclusive;
  std::optional<ErrorRecord> error;
  for (;;) {
    int osCode = kOsOk;
    if (driver_ != Driver::Dbf) {
      OpenResult opened = context_.files().open(memo_.name(), access, share);
      if (opened.file) {
        if (!shared_) noteExclusiveGuard(context_, memo_.name(), *opened.file);
        memo_.attach(std::move(opened.file), shared_);
        return true;
      }
      osCode = opened.error;
    }
    if (!error) {
      error = context_.makeError({.genCode = kErrOpen,
                                  .subCode = kSubOpenError,
                                  .flags = kCanRetry | kCanDefault,
                                  .filename = memo_.name()});
    }
    // A memo file that another program has open keeps the table out as the table file
    // itself would: "in use", which the default handling turns into the network-error flag.
    // Any other failure stays an open error without an operating-system code.
    error->osCode = osCode == kOsSharingViolation ? kOsSharingViolation : 0;
    if (reportError(*error) != ErrorAnswer::Retry) return false;
  }
}

bool WorkArea::writeTableHeader() {
  auto writeError = [this] {
    reportError({.genCode = kErrWrite, .subCode = kSubWriteError});
    return false;
  };
  const LocalDate today = context_.files().today();
  bool tookLock = false;
  if (shared_) {
    // Other programs write this header too: never without the header lock. A lock the
    // system refuses outright (it is not merely busy: that one is waited for) fails the
    // rewrite; the header stays out of date, so a later commit or close tries again.
    if (!locks_.headerLocked()) {
      if (!lockBytes(LockOp::HeaderLock)) return writeError();
      tookLock = true;
    }
    recountRecords();
  } else if (!header_.writeEndMark(*dataFile_, table_)) {
    return writeError();
  }
  OnExit release([this, tookLock] {
    if (tookLock) lockBytes(LockOp::HeaderUnlock);
  });
  if (!header_.rewrite(*dataFile_, table_, today)) return writeError();
  dataWritten_ = true;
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
  if (record_.changed()) {
    if (record_.inBlock()) {
      record_.storeInBlock(store_);
    } else if (store_
                   .write(recordNumber_, record_.bytes(), record_.touchedFrom(),
                          record_.touchedTo())
                   .bytes == table_.recordLength) {
      record_.stored();
    }
  }
  store_.flush();
}

bool WorkArea::commitTable() {
  bool ok = flushPending();
  if (header_.outOfDate() && !writeTableHeader()) ok = false;
  const bool memoWritten = memo_.takeWritten();
  if (settings_.hardCommit) {
    if (dataWritten_ && dataFile_) dataFile_->flush();
    if (memoWritten && memo_.isOpen()) memo_.file()->flush();
  }
  dataWritten_ = false;
  return ok;
}

void WorkArea::closeTable() {
  if (aliasRegistered_) {
    context_.freeAlias(alias_);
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
    if (header_.outOfDate()) writeTableHeader();
    if (settings_.hardCommit) commitTable();
  }
  closeFiles();
}

}  // namespace przelicz
