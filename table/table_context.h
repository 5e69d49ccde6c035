// What a table (WorkArea: opening, reading, writing, creating, closing) needs of the process:
// the settings it reads, the file system, the aliases of the open tables, a way to hand the
// errors it raises to the error handling, and the INFO output. The process provides it through an
// adapter of this layer (tableContext(proc), table/work_area_registry.h); a test gives a
// small one of its own and needs no process.
//
// The settings and the file system are plain references: a table pass reads the DELETED
// switch at every move, and that costs no call. What is rare (an error, an alias, a line of
// INFO output) goes through the virtual members.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error_record.h"
#include "core/settings.h"
#include "platform/files.h"

namespace przelicz {

class TableContext {
 public:
  // The settings as they stand: DELETED, PATH and DEFAULT (where tables are found and
  // made) and the hard-commit switch.
  const Settings& settings() const { return settings_; }
  // Where the tables and memo files are.
  FileSystem& files() const { return files_; }

  // A record for `raised`, with the routine and line of the statement in progress.
  virtual ErrorRecord makeError(const ErrorSpec& raised) = 0;
  // Hands the record to the error handling and returns its answer (retry or default). BREAK
  // and the quit request propagate from it.
  virtual ErrorAnswer raiseError(ErrorRecord& record) = 0;
  // The aliases of the open tables (as the work-area registry keeps them): the work-area
  // number a text stands for (a number, a letter A to K or M, or an open table's alias),
  // registering an alias for number n (false when an open table has it already), and freeing
  // one.
  virtual std::optional<int> numberForAlias(std::string_view text) const = 0;
  virtual bool registerAlias(const std::string& alias, int n) = 0;
  virtual void freeAlias(const std::string& alias) = 0;
  // Whether the INFO switch asks for notes on the error output, and writing one there.
  virtual bool infoWanted() const = 0;
  virtual void writeInfo(std::string_view text) = 0;

 protected:
  TableContext(const Settings& settings, FileSystem& files) : settings_(settings), files_(files) {}
  ~TableContext() = default;

 private:
  const Settings& settings_;
  FileSystem& files_;
};

}  // namespace przelicz
