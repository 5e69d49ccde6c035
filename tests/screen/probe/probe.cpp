// A small program of ours for the terminal tests: it sets up the console on the real
// terminal, draws, waits for keys and ends in the ways a run can end.
//
//   screen_probe keys LOG     the message window in white on red with text at row 17 and
//                             Polish letters at row 21; each key code read is appended to
//                             LOG and shown on row 1; "q" ends the run
//   screen_probe cursor LOG   shows the cursor at (3, 5) until a key, hides it until a key
//   screen_probe wait LOG     waits for a key without limit (SIGTERM ends it in order)
//   screen_probe crash LOG    after a key, dies of SIGSEGV with the terminal taken
// Every mode writes "ready" and its process id to LOG once it has drawn. The exit code is
// the process's.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "core/error_record.h"
#include "core/process.h"
#include "platform/native.h"
#include "screen/screen.h"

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

void run(Process& proc, const std::string& mode, const std::string& log) {
  SETCANCEL(proc, Value::logical(false));
  if (mode == "cursor") {
    SCROLL(proc);
    DEVOUT(proc, txt("SHOWN"), Value(), longInteger(2), longInteger(0));
    SETPOS(proc, longInteger(3), longInteger(5));
    note(log, "ready " + std::to_string(getpid()));
    INKEY(proc, longInteger(0));
    SETCURSOR(proc, longInteger(0));
    DEVOUT(proc, txt("HIDDEN"), Value(), longInteger(2), longInteger(0));
    note(log, "hidden");
    INKEY(proc, longInteger(0));
    return;
  }
  SETCURSOR(proc, longInteger(0));
  SCROLL(proc);
  if (mode == "keys") {
    SETCOLOR(proc, txt("W+/R"));
    DISPBOX(proc, longInteger(15), longInteger(30), longInteger(19), longInteger(72),
            longInteger(2));
    SETCOLOR(proc, txt(""));
    DEVOUT(proc, txt("NIE ktos pracuje"), txt("\"R+/N\""), longInteger(17), longInteger(43));
    // "Zażółć gęślą jaźń" in code page 852.
    DEVOUT(proc, txt("Za\xBE\xA2\x88\x86 g\xA9\x98l\xA5 ja\xAB\xE4"), Value(), longInteger(21),
           longInteger(30));
    note(log, "ready " + std::to_string(getpid()));
    while (true) {
      int key = INKEY(proc, longInteger(0));
      note(log, std::to_string(key));
      DEVOUT(proc, txt("key " + std::to_string(key) + "     "), Value(), longInteger(1),
             longInteger(0));
      if (key == 'q' || key == 0) return;
    }
  }
  DEVOUT(proc, txt(mode == "crash" ? "CRASHING" : "WAITING"), Value(), longInteger(0),
         longInteger(0));
  note(log, "ready " + std::to_string(getpid()));
  INKEY(proc, longInteger(0));
  if (mode == "crash") std::raise(SIGSEGV);
}

}  // namespace
}  // namespace przelicz

int main(int argc, char** argv) {
  using namespace przelicz;
  if (argc < 3) {
    std::fprintf(stderr, "usage: screen_probe keys|cursor|wait|crash LOG\n");
    return 2;
  }
  Process proc(nativePlatform());
  try {
    consoleSetup(proc);
    run(proc, argv[1], argv[2]);
  } catch (const QuitSignal&) {
  }
  consoleRelease(proc);
  return proc.exitCode;
}
