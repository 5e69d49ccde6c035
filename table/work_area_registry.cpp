/*
 * Owns the work areas in a map ordered by number, with a second map from alias to number, and
 * gives the areas one shared view of the process. An area calls back through that view: openTable
 * registers its alias there and closeTable frees it, which ends in registerAlias and freeAlias
 * here. Lookups by number go through a one-entry cache that place and remove reset when they
 * change the map. The registry and the view are built on first use and held by the process.
 */
#include "table/work_area_registry.h"

#include "core/process.h"
#include "table/table_names.h"
#include "table/work_area.h"

namespace przelicz {

namespace {

// The process's side of TableContext: its settings and files, makeError and raiseError over
// it, the aliases of its registry, the INFO switch and the error output.
class ProcessTableContext final : public TableContext {
 public:
  explicit ProcessTableContext(Process& proc)
      : TableContext(proc.settings, proc.platform.files), proc_(proc) {}

  ErrorRecord makeError(const ErrorSpec& raised) override {
    // The qualifier is needed: a bare makeError would find this member instead of the function
    // that takes the process.
    return przelicz::makeError(proc_, raised);
  }
  ErrorAnswer raiseError(ErrorRecord& record) override {
    return przelicz::raiseError(proc_, record);
  }
  std::optional<int> numberForAlias(std::string_view text) const override {
    return tables(proc_).numberForAlias(text);
  }
  bool registerAlias(const std::string& alias, int n) override {
    return tables(proc_).registerAlias(alias, n);
  }
  void freeAlias(const std::string& alias) override { tables(proc_).freeAlias(alias); }
  bool infoWanted() const override { return proc_.switches.info; }
  void writeInfo(std::string_view text) override { proc_.writeErrorOutput(text); }

 private:
  Process& proc_;
};

}  // namespace

WorkAreaRegistry::WorkAreaRegistry() = default;
// Defined here because the header only declares WorkArea, and destroying the unique_ptrs in areas_
// needs the complete type.
WorkAreaRegistry::~WorkAreaRegistry() = default;

WorkArea* WorkAreaRegistry::find(int n) const {
  auto it = areas_.find(n);
  // A miss is remembered too, as a null area, so place must reset the cache or the new table would
  // stay hidden.
  cachedNumber_ = n;
  cachedArea_ = it == areas_.end() ? nullptr : it->second.get();
  return cachedArea_;
}

int WorkAreaRegistry::lowestEmpty() const {
  // The map iterates in ascending order, so the first mismatch is the gap: with 1, 2 and 4 in use,
  // n stops at 3.
  int n = 1;
  for (const auto& [number, area] : areas_) {
    if (number != n) break;
    ++n;
  }
  return n <= kLastArea ? n : kLastArea;
}

std::vector<int> WorkAreaRegistry::usedNumbers() const {
  std::vector<int> numbers;
  for (const auto& [number, area] : areas_) numbers.push_back(number);
  return numbers;
}

WorkArea& WorkAreaRegistry::place(Process& proc, int n, Driver driver) {
  if (!emergencyHookInstalled_) {
    // Pending records reach their files even when an internal failure ends the process
    // without its shutdown.
    emergencyHookInstalled_ = true;
    proc.addEmergencyHook([&proc] {
      WorkAreaRegistry& registry = tables(proc);
      for (int number : registry.usedNumbers()) registry.at(number)->emergencyFlush();
    });
  }
  auto& slot = areas_[n];
  slot = std::make_unique<WorkArea>(tableContext(proc), n, driver);
  cachedNumber_ = 0;
  return *slot;
}

void WorkAreaRegistry::remove(int n) {
  auto it = areas_.find(n);
  if (it == areas_.end()) return;
  // Take it out first: its destructor may look at the registry.
  std::unique_ptr<WorkArea> area = std::move(it->second);
  areas_.erase(it);
  cachedNumber_ = 0;
  if (!area->alias().empty()) {
    auto a = aliases_.find(area->alias());
    // The area keeps its alias text after closeTable has freed the name, and another area may have
    // registered it since; only an entry still pointing to n goes.
    if (a != aliases_.end() && a->second == n) aliases_.erase(a);
  }
}

// openTable refuses an alias that already resolves here, so names such as "A" or "7" count as
// taken without an entry in aliases_.
std::optional<int> WorkAreaRegistry::numberForAlias(std::string_view text) const {
  std::string alias = normalizeAlias(text);
  if (!alias.empty() && alias[0] >= '0' && alias[0] <= '9') {
    int n = 0;
    for (size_t i = 0; i < alias.size() && alias[i] >= '0' && alias[i] <= '9'; ++i) {
      // "12AB" gives 12. For "700001" n reaches 70000 and then stops growing, so a long run of
      // digits cannot overflow the int.
      if (n <= kLastArea) n = n * 10 + (alias[i] - '0');  // beyond the last area it stays big
    }
    return n;
  }
  if (alias.size() == 1 && alias[0] >= 'A' && alias[0] <= 'K') return alias[0] - 'A' + 1;
  if (alias == "M") return 0;
  auto it = aliases_.find(alias);
  if (it == aliases_.end()) return std::nullopt;
  return it->second;
}

bool WorkAreaRegistry::registerAlias(const std::string& alias, int n) {
  // emplace leaves an existing entry untouched, so a refused alias still belongs to its first
  // area.
  return aliases_.emplace(alias, n).second;
}

void WorkAreaRegistry::freeAlias(const std::string& alias) { aliases_.erase(alias); }

WorkAreaRegistry& makeTables(Process& proc) {
  if (!proc.workAreas) proc.workAreas = std::make_shared<WorkAreaRegistry>();
  return *proc.workAreas;
}

TableContext& tableContext(Process& proc) {
  if (!proc.tableContext) proc.tableContext = std::make_shared<ProcessTableContext>(proc);
  return *proc.tableContext;
}

}  // namespace przelicz
