// libFuzzer target over the table layer: opening arbitrary bytes as a table (and a memo
// file), reading every field, assigning every field kind, appending, rewriting the header,
// creating tables from a fuzzed field list, and opening again what was written. Beside the
// sanitizers it checks that what the layer reads back is what it wrote, that a memo text is
// written only where the field's block or the free space lies and grows the memo file by
// little more than the text, that no memo write changes the text of any other field (also
// where two fields name one block; checked again after reopening), and that a header rewrite
// leaves the header length and the descriptors as they were.
//
// Input: byte 0 chooses the mode (bit 0 shared, bit 1 deleted filter, bit 2 read-only,
// bits 3-4 driver, bit 5 creation instead of opening, bit 6 append a record first).
// Opening: bytes 1-2 the length of the table file's bytes (little-endian); the table file
// follows, and whatever remains is the memo file (none when nothing remains).
// Creation: byte 1 how many times the entry list is repeated (plus one); then entries of 5
// bytes: type character, length (2 bytes, little-endian), decimals, and a name byte (0 gives
// a blank name).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <utility>

#include "core/error_record.h"
#include "core/process.h"
#include "platform/memory/memory_platform.h"
#include "table/commands.h"
#include "table/create_commands.h"
#include "table/field_codec.h"
#include "table/lock_commands.h"
#include "table/traversal.h"
#include "table/work_area.h"

using namespace przelicz;

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "table fuzz check failed: %s\n", what);
  std::abort();
}

bool sameValue(const Value& a, const Value& b) {
  if (a.isText() || b.isText()) return a.isText() && b.isText() && a.asText() == b.asText();
  if (a.isLogical() || b.isLogical()) {
    return a.isLogical() && b.isLogical() && a.asLogical() == b.asLogical();
  }
  if (a.isDate() || b.isDate()) return a.isDate() && b.isDate() && a.asDate() == b.asDate();
  if (a.isNumeric() && b.isNumeric()) {
    double x = a.asDouble(), y = b.asDouble();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  return a.isNil() && b.isNil();
}

std::string padded(std::string text, uint32_t length) {
  text.resize(length, ' ');
  return text;
}

// The value a probe assigns to a field of `kind` in record `rec`: one every kind can hold
// exactly (a character field cuts or pads it, a numeric field rounds it).
Value probeFor(const FieldDescription& field, uint32_t rec) {
  switch (field.kind) {
    case FieldKind::Character:
      return Value::text("r" + std::to_string(rec) + field.name);
    case FieldKind::Numeric:
      return Value::integer(static_cast<int32_t>(rec % 1000));
    case FieldKind::Date:
      return Value::date(static_cast<int32_t>(2451545 + rec % 100000));
    case FieldKind::Logical:
      return Value::logical(rec % 2 == 1);
    case FieldKind::Integer:
      return Value::integer(static_cast<int32_t>(rec % 100) - 50);
    case FieldKind::Double:
      return Value::floating(rec + 0.25, 2);
    case FieldKind::Memo:
      // Short texts go in place, long ones to new blocks; never a 0x1A, which ends a text.
      return Value::text(rec % 3 == 0 ? std::string(600 + rec % 50, 'L')
                                      : "memo " + std::to_string(rec));
  }
  return Value();
}

// What a field reads after the probe was assigned, for the kinds that keep it exactly.
bool probeReadsBack(const FieldDescription& field, const Value& probe, const Value& got) {
  switch (field.kind) {
    case FieldKind::Character:
      return got.isText() && got.asText() == padded(probe.asText(), field.length);
    case FieldKind::Numeric:
      return true;  // rounding and width are the number-to-text rule's business
    case FieldKind::Memo:
      // A digit field too short for the new block number keeps its old text.
      if (field.length != 4 && field.length < 10 && got.asText() != probe.asText()) return true;
      return sameValue(probe, got);
    default:
      return sameValue(probe, got);
  }
}

// The memo text starting at `block` in the memo file's bytes, as the layer reads it: up to
// the first 0x1A or the end of the file. `end` gets the offset of that 0x1A (or the end).
std::string memoTextAt(const std::string& file, uint64_t block, uint64_t& end) {
  const uint64_t start = block * kMemoBlockSize;
  if (block == 0 || start >= file.size()) {
    end = start;
    return "";
  }
  size_t mark = file.find(static_cast<char>(kEndOfFileMark), start);
  end = mark == std::string::npos ? file.size() : mark;
  return file.substr(start, end - start);
}

// What a memo field held: its block and the text there.
struct MemoEntry {
  uint64_t block = 0;
  std::string text;
};

struct Harness {
  MemoryPlatform mem;
  Process proc{mem.platform};
  // The value each assigned field read right after its last assignment, by record and field.
  std::map<std::pair<uint32_t, int>, Value> written;
  int memoChecks = 0;
  // The memo texts of the table by record and field, those read at the open and those
  // written since: no other memo write may change one. Dropped when the checks stop.
  std::map<std::pair<uint32_t, int>, MemoEntry> memos;
  bool memosKnown = false;
  // The most the memo file may hold now: its size at the last copy, and the growth each
  // write since may add.
  uint64_t memoSizeBound = 0;

  // Notes the memo texts of the first records (a few hundred fields at most, so that each
  // check stays short) before anything is written.
  void noteMemos(WorkArea& area) {
    memosKnown = area.driver() != Driver::Dbf;
    if (!memosKnown) return;
    const auto& fields = area.table().fields;
    for (uint32_t rec = 1; rec <= area.recordCount() && rec <= 4096 && memos.size() < 256; ++rec) {
      if (!area.moveToRecord(rec)) break;
      for (size_t n = 1; n <= fields.size(); ++n) {
        if (fields[n - 1].kind != FieldKind::Memo) continue;
        const int i = static_cast<int>(n);
        Value text = area.readField(i);
        uint64_t block = memoBlockNumber(fields[n - 1], area.recordBuffer());
        if (block != 0 && text.isText()) memos[{rec, i}] = {block, text.asText()};
      }
    }
    area.moveToRecord(1);
  }

  Harness() {
    // Defaults where allowed; anything else quits, as the program's handling would.
    ERRORBLOCK(proc, Value::block([this](std::span<const Value> args) {
                 if (!args[0].asObject()->canDefault) proc.quitRequested = true;
                 return Value::logical(false);
               }));
  }

  // Assigns a memo text and checks that the memo file changed only in the header's next-free
  // number, the block the field named (when that block lies in the file) and the free space
  // from the next free block on, that it grew by no more than twice the text's blocks and
  // one (a next-free number further past the end is damage), and that every other memo text
  // reads as before.
  bool assignMemo(WorkArea& area, int i, const Value& text) {
    const FieldDescription& field = area.table().fields[i - 1];
    const uint32_t rec = area.recordNumber();
    const uint64_t textBlocks = text.asText().size() / kMemoBlockSize + 1;
    const uint64_t growth = (2 * textBlocks + 1) * kMemoBlockSize;
    // Each check copies the memo file twice: a few hundred per input keep a table of
    // thousands of memo fields from taking minutes. Past them the texts are not followed,
    // and the growth is checked on the new block number against what the file may hold by
    // now (at most the growth of each write since the last copy).
    if (++memoChecks > 256) {
      memosKnown = false;
      memos.clear();
      const uint64_t oldBlock = memoBlockNumber(field, area.recordBuffer());
      // Before the write: one refused after the text was stored grew the file too.
      memoSizeBound =
          (memoSizeBound + kMemoBlockSize - 1) / kMemoBlockSize * kMemoBlockSize + growth;
      if (!area.writeField(i, text)) return false;
      const uint64_t newBlock = memoBlockNumber(field, area.recordBuffer());
      check(newBlock == oldBlock || (newBlock + textBlocks) * kMemoBlockSize <= memoSizeBound,
            "a memo text landed far past the end of the file");
      return true;
    }
    std::string before = mem.files.readFile(area.memoFileName()).value_or("");
    uint64_t oldBlock = memoBlockNumber(field, area.recordBuffer());
    uint64_t nextFree =
        before.size() >= 4 ? readU32(reinterpret_cast<const uint8_t*>(before.data())) : 1;
    if (nextFree == 0) nextFree = 1;
    const uint64_t pastEnd = (before.size() + kMemoBlockSize - 1) / kMemoBlockSize;
    memoSizeBound = pastEnd * kMemoBlockSize + growth;
    if (!area.writeField(i, text)) return false;
    std::string after = mem.files.readFile(area.memoFileName()).value_or("");
    memoSizeBound = after.size();
    const uint64_t newBlock = memoBlockNumber(field, area.recordBuffer());
    check(after.size() <= pastEnd * kMemoBlockSize + growth,
          "a memo write grew the file by more than twice its text");
    bool oldInFile = oldBlock >= 1 && oldBlock <= UINT32_MAX && oldBlock * 512 < before.size();
    // The bytes that changed, from `changedFrom` to `changedTo` (a grown file changed at its
    // old end too: a text that ran to the end now reads on).
    uint64_t changedFrom = UINT64_MAX, changedTo = 0;
    for (size_t at = 4; at < std::max(before.size(), after.size()); ++at) {
      char was = at < before.size() ? before[at] : 0, is = at < after.size() ? after[at] : 0;
      if (was == is && (at < before.size()) == (at < after.size())) continue;
      changedFrom = std::min<uint64_t>(changedFrom, at);
      changedTo = at;
      // Within the old file only the field's own block and the free space (past both the
      // header's number and the end) may change; past the old end there is no text yet.
      bool inOld = oldInFile && at / 512 == oldBlock;
      check(at >= before.size() || inOld || at / 512 >= std::max(nextFree, pastEnd),
            "a memo text landed on a block the field does not name");
    }
    if (!memosKnown) return true;
    for (auto it = memos.begin(); it != memos.end();) {
      if (it->first == std::make_pair(rec, i)) {
        ++it;
        continue;
      }
      const MemoEntry& entry = it->second;
      const uint64_t start = entry.block * kMemoBlockSize, end = start + entry.text.size();
      if (end < changedFrom || start > changedTo) {
        ++it;
        continue;
      }
      uint64_t endNow = 0;
      const std::string now = memoTextAt(after, entry.block, endNow);
      // A field naming a block past the end of the file names free space.
      if (now != entry.text && start >= before.size()) {
        it = memos.erase(it);
        continue;
      }
      check(now == entry.text, "a memo write changed the text of another field");
      ++it;
    }
    if (newBlock != 0) {
      Value got = area.readField(i);
      memos[{rec, i}] = {newBlock, got.isText() ? got.asText() : std::string()};
    } else {
      memos.erase({rec, i});
    }
    return true;
  }

  // Every memo text followed reads as it was after the last write (the table is open).
  void checkMemos(WorkArea& area) {
    if (!memosKnown) return;
    for (const auto& [at, entry] : memos) {
      check(area.moveToRecord(at.first) && area.recordNumber() == at.first,
            "a record with a memo text is gone");
      Value text = area.readField(at.second);
      check(text.isText() && text.asText() == entry.text,
            "a memo text reads otherwise after reopening");
    }
  }

  // Assigns the field's probe (and first a few values of other kinds), checking the values
  // that are kept exactly, and remembers what the field reads.
  void assignAll(WorkArea& area) {
    const auto& fields = area.table().fields;
    const uint32_t rec = area.recordNumber();
    for (size_t n = 1; n <= fields.size(); ++n) {
      const int i = static_cast<int>(n);
      const FieldDescription& field = fields[n - 1];
      Value probe = probeFor(field, rec);
      if (field.kind == FieldKind::Memo) {
        if (area.driver() == Driver::Dbf || !assignMemo(area, i, probe)) continue;
      } else {
        area.writeField(i, area.readField(i));
        area.writeField(i, Value::floating(-12345.678, 3));
        area.writeField(i, Value::text("fuzz"));
        if (!area.writeField(i, probe)) continue;
      }
      if (area.readOnly()) continue;
      Value got = area.readField(i);
      check(probeReadsBack(field, probe, got), "a field reads other than it was assigned");
      written[{rec, i}] = got;
    }
  }

  // Opens `name` again exclusively and checks that every remembered field reads as before
  // (memo texts only when `withMemo`: in a damaged memo file two records may name one block).
  void checkReopened(const char* name, std::string_view driver, size_t fieldCount, bool withMemo) {
    DBUSEAREA(proc, false, driver, name, "", false, false);
    WorkArea* area = currentWorkArea(proc);
    check(area != nullptr, "a table that was written does not open again");
    check(area->table().fields.size() == fieldCount, "the field list changed");
    for (const auto& [at, value] : written) {
      if (!withMemo && area->table().fields[at.second - 1].kind == FieldKind::Memo) continue;
      check(area->moveToRecord(at.first) && area->recordNumber() == at.first,
            "a written record is gone");
      check(sameValue(area->readField(at.second), value), "a field reads other than it was stored");
    }
    checkMemos(*area);
    DBCLOSEAREA(proc);
  }

  void openPath(uint8_t mode, const uint8_t* data, size_t size) {
    if (size < 2) return;
    size_t tableBytes = data[0] | (size_t{data[1]} << 8);
    data += 2;
    size -= 2;
    if (tableBytes > size) tableBytes = size;
    const std::string original(reinterpret_cast<const char*>(data), tableBytes);
    mem.files.writeFile("as.dbf", original);
    if (size > tableBytes) {
      mem.files.writeFile("as.dbt", std::string(reinterpret_cast<const char*>(data) + tableBytes,
                                                size - tableBytes));
    }
    proc.settings.deleted = mode & 2;
    static const char* kDrivers[] = {"", "DBF", "DBFDBT", "DBFNTX"};
    const char* driver = kDrivers[(mode >> 3) & 3];
    bool quit = false, appended = false;
    size_t fieldCount = 0;
    uint32_t recordLength = 0;
    try {
      DBUSEAREA(proc, false, driver, "as", "", mode & 1, mode & 4);
      if (WorkArea* area = currentWorkArea(proc)) {
        fieldCount = area->table().fields.size();
        recordLength = area->table().recordLength;
        if (mode & 1) area->lockBytes(LockOp::FileLock);
        noteMemos(*area);
        if (mode & 64) {
          DBAPPEND(proc);
          appended = !NETERR(proc) && !area->readOnly();
        }
        DBEVAL(proc, [&] { assignAll(*area); });
      }
    } catch (const QuitSignal&) {
      quit = true;
    }
    proc.quitRequested = false;
    try {
      closeAllTables(proc);
    } catch (const QuitSignal&) {
      quit = true;
    }
    proc.quitRequested = false;
    if (quit || fieldCount == 0) return;
    if (appended) {
      // The header was rewritten: its lengths and the descriptors are as they were read.
      std::string now = mem.files.readFile("as.dbf").value_or("");
      uint16_t headerLength = readU16(reinterpret_cast<const uint8_t*>(original.data() + 8));
      check(now.compare(8, 2, original, 8, 2) == 0, "the header length changed");
      uint16_t word = readU16(reinterpret_cast<const uint8_t*>(now.data() + 10));
      check(recordLength <= UINT16_MAX ? word == recordLength
                                       : now.compare(10, 2, original, 10, 2) == 0,
            "the record length word names a length no record has");
      size_t descriptorsEnd = std::min<size_t>(headerLength, original.size());
      check(descriptorsEnd <= 32 ||
                now.compare(32, descriptorsEnd - 32, original, 32, descriptorsEnd - 32) == 0,
            "the descriptors changed");
    }
    if (mode & 4) return;
    try {
      checkReopened("as", driver, fieldCount, false);
    } catch (const QuitSignal&) {
      check(false, "a table that was written raises an error when opened again");
    }
  }

  void createPath(const uint8_t* data, size_t size) {
    if (size < 1) return;
    int repeat = data[0] + 1;
    data += 1;
    size -= 1;
    ValueArray list;
    // Enough for the most fields a header can hold, and a little more.
    for (int r = 0; r < repeat && list.size() < 2100; ++r) {
      for (size_t at = 0; at + 5 <= size && list.size() < 2100; at += 5) {
        const uint8_t* e = data + at;
        std::string name =
            e[4] == 0 ? std::string(" ") : std::string(1, char(e[4])) + std::to_string(list.size());
        list.push_back(Value::array({Value::text(name), Value::text(std::string(1, char(e[0]))),
                                     Value::integer(e[1] | (e[2] << 8)), Value::integer(e[3])}));
      }
    }
    if (list.empty()) return;
    const size_t wanted = list.size();
    Value made;
    try {
      made = DBCREATE(proc, Value::text("nw"), Value::array(std::move(list)), Value(),
                      Value::logical(true));
    } catch (const QuitSignal&) {
      // A refused list writes no file.
      check(!mem.files.exists("nw.dbf"), "a refused field list left a table file");
      return;
    }
    // What was written opens again; a refused list writes nothing.
    if (!made.isLogical() || !made.asLogical()) {
      check(!mem.files.exists("nw.dbf"), "a created table does not open");
      return;
    }
    WorkArea* area = currentWorkArea(proc);
    memosKnown = true;  // a new table holds no memo text yet
    const TableDescription& table = area->table();
    check(table.fields.size() == wanted, "a created table has another number of fields");
    check(table.headerLength == 32 + 32 * wanted + 2, "a created header length is not 32n + 34");
    bool ok = true;
    try {
      for (int k = 0; k < 3; ++k) {
        DBAPPEND(proc);
        assignAll(*area);
      }
      closeAllTables(proc);
    } catch (const QuitSignal&) {
      ok = false;
    }
    proc.quitRequested = false;
    if (!ok) return;
    try {
      checkReopened("nw", "", wanted, true);
    } catch (const QuitSignal&) {
      check(false, "a created table raises an error when opened again");
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Harness h;
  uint8_t mode = data[0];
  if (mode & 32) {
    h.createPath(data + 1, size - 1);
  } else {
    h.openPath(mode, data + 1, size - 1);
  }
  return 0;
}
