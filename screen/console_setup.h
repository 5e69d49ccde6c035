// What the process does to the console when it starts and when it ends.
#pragma once

#include "screen/screen_context.h"

namespace przelicz {

// The console set-up, before any routine of the program draws or waits: installs the break
// handler, takes the console input (raw keys, with mouse events unless the NOMOUSE switch
// is given) and opens the console output, whose size, cursor position and visible contents
// become the screen copy. Nothing is cleared or painted. Without console output the screen
// has no cells (MAXROW() and MAXCOL() give 0) and drawing does nothing; without console
// input no key ever arrives. The colour text of the settings is applied and the cursor style
// is 1. With the INFO switch a line naming the console driver goes to the error output.
// Registers the console release as an emergency hook of the process, so that the console
// is put back even when the process ends without its shutdown. Calling it again while the
// console is set up does nothing.
void consoleSetup(ScreenRef screen);

// The console release, after the last routine: ends all open display batches, clears the
// rows below the last line written (the line of the output position, when anything stands
// before it there), so that a window its routine could not take down (a notice up when an
// error ended the run) does not outlive the program, puts the console cursor at the start of
// the line after the last one written, where the shell goes on, and brings the console up to
// date; then it frees the screen copy, puts the console's window and buffer size back, gives
// back the input (where the platform's shell does not restore the input mode itself) and
// removes the break handler. Everything above that line stays as the run left it. Does
// nothing when the console is not set up.
void consoleRelease(ScreenRef screen);

// Whether text meant for the user's eyes (the message window's texts, the error dialog's
// lines, the error report) must also go to the error output: nobody can see the screen (it
// has no cells), or the error output is not the console's own screen (a file, a pipe, another
// terminal). False while the error output is that screen, so that nothing shows twice.
bool errorOutputBesideScreen(ScreenRef screen);

// The release for an end without the shutdown (an internal failure), which the set-up
// registers as the emergency hook: the windows that their routines would have taken down
// are still up, so the screen is first blanked (light grey on black) with the cursor at the
// top left, as an orderly end of the program leaves it; then the console is released as
// above, and what the failure writes to the error output afterwards stands on a clean
// screen.
void consoleEmergencyRelease(ScreenRef screen);

}  // namespace przelicz
