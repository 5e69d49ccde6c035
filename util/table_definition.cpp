#include "util/table_definition.h"

#include <string_view>

#include "core/process.h"
#include "value/numeric_text.h"

namespace przelicz {

namespace {

// The text up to the next comma, the rest continuing after it; with no comma the item is
// empty and the rest stays as it was.
std::string takeItem(std::string& rest) {
  const size_t comma = rest.find(',');
  if (comma == std::string::npos) return std::string();
  std::string item = rest.substr(0, comma);
  rest.erase(0, comma + 1);
  return item;
}

}  // namespace

TableDefinition parseTableDefinition(Process& proc, const std::string& definition) {
  TableDefinition result;
  const size_t comma = definition.find(',');
  result.tableName = comma == std::string::npos ? definition : definition.substr(0, comma);
  std::string rest = comma == std::string::npos ? definition : definition.substr(comma + 1);

  ValueArray fields;
  while (!rest.empty()) {
    const std::string name = takeItem(rest);
    const std::string type = takeItem(rest);
    const Value length = VAL(proc, Value::text(takeItem(rest)));
    Value decimals;
    if (rest.find(',') != std::string::npos) {
      decimals = VAL(proc, Value::text(takeItem(rest)));
    } else {
      decimals = VAL(proc, Value::text(rest));
      rest.clear();
    }
    fields.push_back(Value::array({Value::text(name), Value::text(type), length, decimals}));
  }
  result.fields = Value::array(std::move(fields));
  return result;
}

}  // namespace przelicz
