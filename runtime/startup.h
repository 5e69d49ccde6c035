// The frame around the program's run: start-up, the call of the start routine, shutdown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/value.h"

namespace przelicz {

class Process;

// The program's start routine; receives the first parameter (NIL when none).
using StartRoutine = std::function<void(Process&, const Value& firstParameter)>;

// Runs the whole process life on `proc`: start-up (settings, error output, console set-up,
// INFO and BUILD, ERRORSYS), the start routine, and the shutdown (tables closed, console
// released), however the routine ends: by returning, by the quit request or by BREAK.
// Returns the exit code: 0, 1 after "Quit" in the error dialog, or what ERRORLEVEL set.
//
// The one entry of a program built on the library, from its main():
//   Process proc(nativePlatform());
//   return runProcess(proc, std::vector<std::string>(argv, argv + argc), MYMAIN);
// `arguments` holds the program's path first; those beginning with "//" are start-up
// switches, and the first other one is the start routine's parameter.
int runProcess(Process& proc, const std::vector<std::string>& arguments, const StartRoutine& start);

// __QUIT(): sets the quit request; the routines return at once (QuitSignal) to the entry.
[[noreturn]] void __QUIT(Process& proc);

}  // namespace przelicz
