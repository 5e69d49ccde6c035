// A table's world without a process: memory files, settings, an alias registry, and error
// handling that keeps every record and answers as the recording handler does
// (tests/support/process_fixture.h): retry while `retries` lasts, then the default where the
// record allows it, and `otherwise` (Quit or Break) to the rest. WorkArea, the creation
// of tables and the memo file are tested over it; what the routines add on top (work-area
// numbers, NETERR, the handler's code block, report lines) is tested over TableFixture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error_record.h"
#include "core/settings.h"
#include "platform/memory/memory_files.h"
#include "table/table_context.h"
#include "table/work_area.h"
#include "table/work_area_registry.h"
#include "tests/support/process_fixture.h"

namespace przelicz::testing {

class TestTableContext final : public TableContext {
 public:
  TestTableContext(const Settings& settings, FileSystem& files, RecordingHandler& handler)
      : TableContext(settings, files), handler_(handler) {}

  bool info = false;
  std::string infoOutput;

  ErrorRecord makeError(const ErrorSpec& raised) override { return przelicz::makeError(raised); }
  ErrorAnswer raiseError(ErrorRecord& record) override { return handler_.raise(record); }
  std::optional<int> numberForAlias(std::string_view text) const override {
    return registry.numberForAlias(text);
  }
  bool registerAlias(const std::string& alias, int n) override {
    return registry.registerAlias(alias, n);
  }
  void freeAlias(const std::string& alias) override { registry.freeAlias(alias); }
  bool infoWanted() const override { return info; }
  void writeInfo(std::string_view text) override { infoOutput += text; }

  WorkAreaRegistry registry;

 private:
  RecordingHandler& handler_;
};

class TableContextFixture : public ::testing::Test {
 protected:
  // The handler first: it outlives the context, whose tables' closing may still raise errors.
  RecordingHandler handler;
  MemoryFileSystem files;
  Settings settings;
  TestTableContext context{settings, files, handler};
  std::vector<ErrorRecord>& errors = handler.errors;
  int& retries = handler.retries;

  // A new, empty work area (number 1) over the context.
  std::unique_ptr<WorkArea> area(Driver driver = Driver::DbfNtx) {
    return std::make_unique<WorkArea>(context, 1, driver);
  }
  // A work area with `name` (extension included) open under `alias`; expects the open to
  // succeed.
  std::unique_ptr<WorkArea> opened(const std::string& name, const std::string& alias,
                                   bool shared = false) {
    std::unique_ptr<WorkArea> a = area();
    EXPECT_TRUE(a->openTable({.fileName = name, .alias = alias, .shared = shared})) << name;
    return a;
  }
  std::string file(const std::string& name) const { return files.readFile(name).value_or(""); }
  // The codes of the recorded errors, as "GEN/SUB" texts.
  std::vector<std::string> codes() const { return handler.codes(); }
};

}  // namespace przelicz::testing
