// A table's world without a process: memory files, settings, an alias registry, and error
// handling that keeps every record and answers as the recording handler does
// (tests/support/process_fixture.h): retry while `retries` lasts, then the default where the
// record allows it, and `otherwise` (Quit or Break) to the rest. WorkArea, the creation
// of tables and the memo file are tested over it; what the routines add on top (work-area
// numbers, NETERR, the handler's code block, report lines) is tested over TableFixture.
#pragma once

#include <gtest/gtest.h>

#include <functional>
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
#include "tests/table/open_modes.h"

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

  // The mode that open() uses; inEachOpenMode sets it.
  OpenMode mode = OpenMode::Exclusive;
  // The work areas open() opened, closed by inEachOpenMode after each run.
  std::vector<std::unique_ptr<WorkArea>> openAreas;
  // Opens `name` (extension included) in the current mode under alias AS; a shared table is
  // locked whole, so that its records can be stored. Expects the open to succeed.
  WorkArea& open(const std::string& name = "as.dbf") {
    openAreas.push_back(opened(name, "AS", mode == OpenMode::Shared));
    WorkArea& a = *openAreas.back();
    if (mode == OpenMode::Shared) {
      EXPECT_TRUE(a.lockBytes(LockOp::FileLock)) << name;
    }
    return a;
  }
  // Runs `body` on exclusive opens, then on shared ones (open_modes.h).
  void inEachOpenMode(const std::function<void()>& body,
                      const std::vector<std::string>& names = {"as.dbf"}) {
    testing::inEachOpenMode({.files = files,
                             .settings = settings,
                             .handler = handler,
                             .mode = mode,
                             .closeAll =
                                 [this] {
                                   for (auto& a : openAreas) a->closeTable();
                                   openAreas.clear();
                                 }},
                            body, names);
  }
  // The field `name` of the current record, and assigning it.
  static Value field(WorkArea& area, std::string_view name) {
    return area.readField(area.table().fieldIndex(name));
  }
  static bool put(WorkArea& area, std::string_view name, const Value& value) {
    return area.writeField(area.table().fieldIndex(name), value);
  }
  // The codes of the recorded errors, as "GEN/SUB" texts.
  std::vector<std::string> codes() const { return handler.codes(); }
};

}  // namespace przelicz::testing
