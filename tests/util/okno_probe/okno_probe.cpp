// A small program of ours for the util layer's terminal test: on the real terminal it fills
// rows 14-21 with dots, asks OKNO("Usunac rekord?", "N") and notes the answer in LOG; then it
// shows "DONE" at row 0 and waits for one more key, so that the test can look at the screen
// OKNO left behind.
//
//   okno_probe LOG
#include <cstdio>
#include <string>

#include "core/error_record.h"
#include "core/process.h"
#include "platform/native.h"
#include "screen/screen.h"
#include "util/display_routines.h"

namespace przelicz {
namespace {

Value longInteger(int64_t v) { return Value::longInteger(v); }
Value txt(std::string_view s) { return Value::text(s); }

void note(const std::string& log, const std::string& line) {
  if (FILE* f = std::fopen(log.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

void run(Process& proc, const std::string& log) {
  SETCANCEL(proc, Value::logical(false));
  SCROLL(proc);
  for (int row = 14; row <= 21; ++row)
    DEVOUT(proc, txt(std::string(80, '.')), Value(), longInteger(row), longInteger(0));
  DEVPOS(proc, longInteger(5), longInteger(7));
  SETCURSOR(proc, longInteger(0));
  const Value args[] = {txt("Usunac rekord?"), txt("N")};
  const bool answer = OKNO(proc, args).asLogical();
  note(log, answer ? "answer T" : "answer N");
  note(log, "position " + std::to_string(ROW(proc)) + "," + std::to_string(COL(proc)));
  DEVOUT(proc, txt("DONE"), Value(), longInteger(0), longInteger(0));
  INKEY(proc, longInteger(0));
}

}  // namespace
}  // namespace przelicz

int main(int argc, char** argv) {
  using namespace przelicz;
  if (argc < 2) {
    std::fprintf(stderr, "usage: okno_probe LOG\n");
    return 2;
  }
  Process proc(nativePlatform());
  try {
    consoleSetup(proc);
    run(proc, argv[1]);
  } catch (const QuitSignal&) {
  }
  consoleRelease(proc);
  return proc.exitCode;
}
