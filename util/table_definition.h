// The definition text of a table: its name and its field list.
#pragma once

#include <string>

#include "core/value.h"

namespace przelicz {

class Process;

struct TableDefinition {
  std::string tableName;  // up to the first comma, as it stands (the whole text without one)
  Value fields;           // array of {name, type, length, decimals}, in the text's order
};

// Splits "NAME,F1,C,10,0,F2,N,8,2" into the table name and the field list. Items are taken
// exactly as they stand between the commas; length and decimals are read with VAL. A missing
// item is empty (0 for the numbers) and the rest of the text stays for the next item; the
// last decimals run to the end of the text, and a comma after them is harmless.
TableDefinition parseTableDefinition(Process& proc, const std::string& definition);

}  // namespace przelicz
