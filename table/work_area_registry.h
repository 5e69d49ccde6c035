// The work-area registry: every open table of the process, by work-area number (1 to
// 65535) and by alias. One number is current; empty numbers cost nothing.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/table_context.h"

namespace przelicz {

class Process;
class WorkArea;
enum class Driver;

class WorkAreaRegistry {
 public:
  static constexpr int kLastArea = 65535;

  WorkAreaRegistry();
  ~WorkAreaRegistry();
  WorkAreaRegistry(const WorkAreaRegistry&) = delete;
  WorkAreaRegistry& operator=(const WorkAreaRegistry&) = delete;

  int currentNumber() const { return current_; }
  // Makes number n (1 to 65535) current, empty or not.
  void select(int n) { current_ = n; }
  // The table in the current number, or nullptr.
  WorkArea* current() const { return at(current_); }
  WorkArea* at(int n) const {
    // Traversal asks for the same number once per record: answer that without a search.
    if (n == cachedNumber_) return cachedArea_;
    return find(n);
  }
  // The lowest number that holds no table.
  int lowestEmpty() const;
  // The numbers that hold a table, ascending.
  std::vector<int> usedNumbers() const;

  // Puts a new, empty WorkArea into number n (which must be empty) over the process's
  // tableContext and returns it. The first time, registers the process's emergency hook
  // that writes pending records.
  WorkArea& place(Process& proc, int n, Driver driver);
  // Destroys the WorkArea in number n, if any (its alias is freed with it).
  void remove(int n);

  // The number an alias text stands for: a text starting with a digit stands for the
  // number it begins with, a single letter A to K for 1 to 11, M for 0, any other text for
  // the number of the open table with that alias. Nothing when it stands for no number.
  // The text is compared as normalizeAlias leaves it.
  std::optional<int> numberForAlias(std::string_view text) const;
  // Registers an alias for number n; false when an open table has it already.
  bool registerAlias(const std::string& alias, int n);
  void freeAlias(const std::string& alias);

 private:
  bool emergencyHookInstalled_ = false;
  WorkArea* find(int n) const;

  std::map<int, std::unique_ptr<WorkArea>> areas_;
  mutable int cachedNumber_ = 0;  // 0: nothing cached
  mutable WorkArea* cachedArea_ = nullptr;
  std::map<std::string, int, std::less<>> aliases_;
  int current_ = 1;
};

// The process's registry, made on first use: makeTables, and the inline tables(proc) beside
// the process (core/process.h), where it reads the process's pointer without a call.
WorkAreaRegistry& makeTables(Process& proc);

// The process as the tables see it (TableContext), made on first use.
TableContext& tableContext(Process& proc);

}  // namespace przelicz
