// The log of document-table creations: DOWOD.LOG, newest entry first, and its predecessor
// dowod_.txt.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace przelicz {

class Process;

// Whether a table name belongs to the document tables: its upper-case form contains
// "\DOWOD" and not "ROB\DOWOD".
bool isDocumentTable(std::string_view tableName);

// The entry line: date (in the date format setting), ",", time hh:mm:ss, ", plik: ", the
// table name, ", ", the routine at call level `level` with "(" its line ")", ", " and the
// same for the level above. A missing level gives an empty name and 0.
std::string creationLogEntry(Process& proc, std::string_view tableName, int level);

// Keeps DOWOD.LOG as dowod_.txt and writes DOWOD.LOG anew: the entry, an empty line, then at
// most 10 non-blank lines of dowod_.txt. A log that cannot be created raises a create error
// (retry or default; default leaves the log out) at the routine's statement `where`.
void writeCreationLog(Process& proc, const std::string& entry,
                      std::source_location where = std::source_location::current());

}  // namespace przelicz
