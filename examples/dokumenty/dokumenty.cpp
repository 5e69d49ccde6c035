// dokumenty: books the day's payments of the office as a document table.
//
// Started in the office's folder, it reads WPLATY.TXT (one payment a line, CR LF at the end:
// number;amount;description), creates the document table DOWOD01.DBF for them with TWORZ (which
// records the creation at the head of DOWOD.LOG), opens it shared, appends one record per
// payment and books every record under its lock. It writes the count, the total and the mean
// amount to PODSUMA.TXT, and at last asks whether WPLATY.TXT may go (without a terminal the
// answer is the default, yes). Exit codes: 0 done, 2 no WPLATY.TXT, 3 the table could not be
// created, 4 nor opened, 5 a record could not be appended or locked in time.
#include <array>
#include <string>
#include <vector>

#include "base/routines.h"
#include "core/call_frames.h"
#include "core/process.h"
#include "platform/native.h"
#include "runtime/default_error.h"
#include "runtime/startup.h"
#include "screen/set.h"
#include "screen/text_output.h"
#include "table/commands.h"
#include "table/field_commands.h"
#include "table/traversal.h"
#include "util/display_routines.h"
#include "util/file_functions.h"
#include "util/lock_retries.h"
#include "util/table_creation.h"
#include "util/text_files.h"
#include "value/arithmetic.h"
#include "value/numeric_text.h"

namespace {

using przelicz::Process;
using przelicz::Value;

Value text(const std::string& s) { return Value::text(s); }
Value number(int n) { return Value::integer(n); }

// The parts of a line between its semicolons.
std::vector<std::string> partsOf(const std::string& line) {
  std::vector<std::string> parts(1);
  for (char c : line) {
    if (c == ';') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// The brief message window, then the exit code.
void giveUp(Process& proc, const std::string& message, int code) {
  std::array<Value, 1> args{text(message)};
  przelicz::_OKNO_(proc, args);
  przelicz::ERRORLEVEL(proc, number(code));
}

void DOKUMENTY(Process& proc, const Value& /*parameter*/) {
  using namespace przelicz;
  RoutineFrame frame(proc, "DOKUMENTY");
  // Amounts are shown with four decimals where arithmetic gives them (the mean below), and
  // dates (DOWOD.LOG) the Polish way.
  SET(proc, kSetDecimals, number(4));
  SET(proc, kSetDateFormat, text("dd.mm.yyyy"));

  if (!FILE_X(proc, text("WPLATY.TXT")).asLogical()) return giveUp(proc, "NIE brak wplaty.txt", 2);

  // A document table: its name holds "\DOWOD", so the creation goes into DOWOD.LOG.
  std::array<Value, 2> definition{
      text(".\\DOWOD01,NUMER,C,12,0,KWOTA,N,10,2,OPIS,C,30,0,STAN,C,1,0"), Value()};
  if (!TWORZ(proc, definition).asLogical()) return giveUp(proc, "NIE tabela dowod01", 3);
  if (!NET_USE(proc, text(".\\DOWOD01"), text("DOWOD"), Value::logical(false), number(5))
           .asLogical()) {
    return giveUp(proc, "NIE ktos pracuje", 4);
  }

  // One record per payment line; blank lines are passed over.
  Value total = number(0);
  int count = 0;
  bool appended = true;
  Value file = FOPEN(proc, text("WPLATY.TXT"));
  Value size = FSEEK(proc, file, number(0), number(2));
  FSEEK(proc, file, number(0), number(0));
  while (FSEEK(proc, file, number(0), number(1)).asInt64() != size.asInt64()) {
    std::string line = FREADLINE(proc, file).asText();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::vector<std::string> parts = partsOf(line);
    parts.resize(3);
    if (!ADD_REC(proc, number(2)).asLogical()) {
      appended = false;
      break;
    }
    Value amount = VAL(proc, text(parts[1]));
    FIELDPUT(proc, "NUMER", text(parts[0]));
    FIELDPUT(proc, "KWOTA", amount);
    FIELDPUT(proc, "OPIS", text(parts[2]));
    total = add(proc, total, amount);
    ++count;
  }
  FCLOSE(proc, file);

  // Every document booked, each under its record lock: another workstation may hold one.
  bool booked = appended;
  if (appended) {
    DBEVAL(proc, [&] {
      if (!booked) return;
      if (REC_LOCK(proc, number(2)).asLogical()) {
        FIELDPUT(proc, "STAN", text("Z"));
      } else {
        booked = false;
      }
    });
  }
  DBCLOSEAREA(proc);

  // The summary, the mean with the decimals of the process settings.
  Value mean = count > 0 ? divide(proc, total, number(count)) : number(0);
  std::string summary = "Dokumenty:" + STR(proc, number(count)).asText() + "\r\n" +
                        "Suma:" + STR(proc, total).asText() + "\r\n" +
                        "Srednia:" + STR(proc, mean).asText() + "\r\n";
  Value out = FCREATE(proc, text("PODSUMA.TXT"));
  FWRITE(proc, out, text(summary));
  FCLOSE(proc, out);
  QOUT(proc, {text("Zaksiegowano dokumentow:"), number(count)});

  if (!booked) return giveUp(proc, "NIE zapis dowod01", 5);

  std::array<Value, 2> question{text("Usunac wplaty.txt ?"), text("T")};
  if (OKNO(proc, question).asLogical()) FERASE(proc, text("WPLATY.TXT"));
}

}  // namespace

int main(int argc, char** argv) {
  przelicz::Process proc(przelicz::nativePlatform());
  return przelicz::runProcess(proc, std::vector<std::string>(argv, argv + argc),
                              [](Process& p, const Value& parameter) { DOKUMENTY(p, parameter); });
}
