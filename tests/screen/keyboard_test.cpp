// INKEY, the key translation, the cancel keys and the key queue, on the memory console with
// the fake clock.
#include <gtest/gtest.h>

#include "core/error_record.h"
#include "screen/key_translation.h"
#include "tests/screen/screen_fixture.h"

namespace przelicz {
namespace {

// Times in these tests are fake clock ticks counted from start, so waits of an hour cost no real
// time. A test that measures several waits sets start again before each measurement.
class Keyboard : public ScreenTest {
 protected:
  uint64_t start = 0;
  void SetUp() override {
    ScreenTest::SetUp();
    start = mem.clock.tickMs();
  }
  uint64_t elapsed() { return mem.clock.tickMs() - start; }
  // Types `text` when the fake clock reaches `atMs` after the start.
  void typeAt(uint64_t atMs, std::string text) {
    // The hook runs from the clock's sleeps, so the text arrives while a wait is in progress; a
    // call that does not sleep will not see it.
    mem.clock.onSleep = [this, atMs, text](uint64_t now) {
      if (now - start >= atMs && !text.empty()) {
        mem.console.typeText(text);
        mem.clock.onSleep = nullptr;
      }
    };
  }
};

// What the process adds to a key wait: the end of the run on a cancel key or a termination
// signal (its quit request and exit code, the report on the error and debugger outputs).
class KeyboardRun : public testing::ProcessFixture {
 protected:
  uint64_t start = 0;
  void SetUp() override {
    // The fixture's process needs its console set up before INKEY can use it. The start tick is
    // taken afterwards, so setup does not count as waiting.
    consoleSetup(proc);
    start = mem.clock.tickMs();
  }
  uint64_t elapsed() { return mem.clock.tickMs() - start; }
};

TEST_F(Keyboard, TimedWaitLetsItsTimePass) {
  // The argument is in seconds and may have a fraction: 5 lasts 5000 ticks and 0.5 lasts 500. A
  // wait that runs out returns 0.
  EXPECT_EQ(INKEY(screen, longInteger(5)), 0);
  EXPECT_EQ(elapsed(), 5000u);
  start = mem.clock.tickMs();
  EXPECT_EQ(INKEY(screen, Value::floating(0.5, 1)), 0);
  EXPECT_EQ(elapsed(), 500u);
}

TEST_F(Keyboard, KeyEndsTheWaitAndIsTaken) {
  typeAt(1200, "x");
  EXPECT_EQ(INKEY(screen, longInteger(5)), 'x');
  EXPECT_GE(elapsed(), 1200u);
  // The wait sleeps in short steps between looks at the keyboard, so the key may be noticed a
  // little after it arrives; 20 ms is the most this test allows.
  EXPECT_LE(elapsed(), 1220u);
  EXPECT_EQ(INKEY(screen), 0);  // taken from the queue
}

TEST_F(Keyboard, ShortTimesWaitWithoutLimit) {
  // Zero, a time below one millisecond, a negative time, an empty value and a text all mean no
  // time limit. An empty value passed as the argument therefore differs from no argument, which
  // does not wait.
  const Value waits[] = {longInteger(0), Value::floating(0.0004, 4), longInteger(-1), Value(),
                         txt("5")};
  for (const Value& w : waits) {
    start = mem.clock.tickMs();
    typeAt(3600 * 1000, "k");
    EXPECT_EQ(INKEY(screen, w), 'k') << int(w.kind());
    EXPECT_GE(elapsed(), 3600u * 1000u);
  }
  // A mask without any of the low nine bits does not wait.
  start = mem.clock.tickMs();
  // 512 is bit 9, just above the low nine bits (their sum is 511), so the mask asks for no kind of
  // event and even an unlimited wait ends at once.
  EXPECT_EQ(INKEY(screen, longInteger(0), longInteger(512)), 0);
  EXPECT_EQ(elapsed(), 0u);
}

TEST_F(Keyboard, TypedAheadKeyEndsTheWaitAtOnce) {
  mem.console.typeText("T");
  EXPECT_EQ(INKEY(screen, longInteger(1)), 84);
  EXPECT_EQ(elapsed(), 0u);
  mem.console.typeText("ab");
  EXPECT_EQ(INKEY(screen), 'a');  // no argument: no wait
  EXPECT_EQ(INKEY(screen), 'b');
  EXPECT_EQ(INKEY(screen), 0);
  EXPECT_EQ(elapsed(), 0u);
}

TEST_F(Keyboard, ReleasesModifiersAloneAndMiceDoNotEndTheWait) {
  // These five events are already waiting when INKEY starts. It must take them out and go on, and
  // the full two seconds show that none of them ended or shortened the wait.
  mem.console.keyUp('A', 'a');
  mem.console.keyDown(kVkShift, 0, kShiftPressed);
  mem.console.mouse(3, 4, kLeftButtonDown);
  mem.console.mouse(3, 4, 0, kMouseMoved);
  mem.console.otherEvent();
  EXPECT_EQ(INKEY(screen, longInteger(2)), 0);
  EXPECT_EQ(elapsed(), 2000u);
}

TEST_F(Keyboard, KeysArriveAsTheirCodes) {
  struct Case {
    const char* name;
    // The fields are key down, repeat count, virtual key, scan code, character byte and modifiers.
    // The character byte can decide: Del with a dot is '.', without one it is 7. A combination
    // with no code of its own falls back, so Shift+Backspace is 8 and Ctrl+Shift+Up is the plain
    // 5.
    KeyEventRecord key;
    int code;
  } cases[] = {
      {"T", {true, 1, 'T', 0, 'T', kShiftPressed}, 84},
      {"t", {true, 1, 'T', 0, 't', 0}, 116},
      {"N", {true, 1, 'N', 0, 'N', kShiftPressed}, 78},
      {"n", {true, 1, 'N', 0, 'n', 0}, 110},
      {"Enter", {true, 1, kVkReturn, 0, 13, 0}, 13},
      {"Esc", {true, 1, kVkEscape, 0, 27, 0}, 27},
      {"Shift+Enter", {true, 1, kVkReturn, 0, 13, kShiftPressed}, 434},
      {"Alt+Enter", {true, 1, kVkReturn, 0, 13, kLeftAltPressed}, 284},
      {"Ctrl+Enter", {true, 1, kVkReturn, 0, 10, kLeftCtrlPressed}, 10},
      {"F1", {true, 1, kVkF1, 0, 0, 0}, 28},
      {"F2", {true, 1, kVkF1 + 1, 0, 0, 0}, -1},
      {"Shift+F5", {true, 1, kVkF1 + 4, 0, 0, kShiftPressed}, -14},
      {"Ctrl+F10", {true, 1, kVkF1 + 9, 0, 0, kRightCtrlPressed}, -29},
      {"Alt+F12", {true, 1, kVkF1 + 11, 0, 0, kLeftAltPressed}, -47},
      {"Left", {true, 1, kVkLeft, 0, 0, kEnhancedKey}, 19},
      {"Ctrl+Right", {true, 1, kVkRight, 0, 0, kLeftCtrlPressed}, 2},
      {"Shift+Up", {true, 1, kVkUp, 0, 0, kShiftPressed}, 425},
      {"Ctrl+Shift+Up", {true, 1, kVkUp, 0, 0, kShiftPressed | kLeftCtrlPressed}, 5},
      {"Home", {true, 1, kVkHome, 0, 0, 0}, 1},
      {"PgDn", {true, 1, kVkNext, 0, 0, 0}, 3},
      {"Del", {true, 1, kVkDelete, 0, 0, 0}, 7},
      {"keypad Del with a dot", {true, 1, kVkDelete, 0, '.', 0}, '.'},
      {"Tab", {true, 1, kVkTab, 0, 9, 0}, 9},
      {"Shift+Tab", {true, 1, kVkTab, 0, 9, kShiftPressed}, 271},
      {"Ctrl+Shift+Tab", {true, 1, kVkTab, 0, 9, kShiftPressed | kLeftCtrlPressed}, 423},
      {"Backspace", {true, 1, kVkBack, 0, 8, 0}, 8},
      {"Shift+Backspace", {true, 1, kVkBack, 0, 8, kShiftPressed}, 8},
      {"Alt+C", {true, 1, 'C', 0, 'c', kLeftAltPressed}, 302},
      {"right Alt+C", {true, 1, 'C', 0, 'c', kRightAltPressed}, 302},
      {"Alt+D", {true, 1, 'D', 0, 'd', kLeftAltPressed}, 288},
      {"Alt+x", {true, 1, 'X', 0, 'x', kLeftAltPressed}, 301},
      {"Alt+7", {true, 1, '7', 0, '7', kLeftAltPressed}, 382},
      {"Alt+-", {true, 1, kVkOemMinus, 0, '-', kLeftAltPressed}, 386},
      {"right Alt+- has no code of its own", {true, 1, kVkOemMinus, 0, '-', kRightAltPressed}, '-'},
      {"Ctrl+A", {true, 1, 'A', 0, 1, kLeftCtrlPressed}, 1},
      {"Ctrl+C", {true, 1, 'C', 0, 3, kLeftCtrlPressed}, 3},
      {"Ctrl+2", {true, 1, '2', 0, '2', kLeftCtrlPressed}, 259},
      {"Ctrl+\\", {true, 1, kVkOem5, 0, 0x1C, kLeftCtrlPressed}, 28},
      {"keypad /", {true, 1, kVkDivide, 0, '/', 0}, 47},
      {"keypad / on a /? key", {true, 1, kVkOem2, 0, '/', kEnhancedKey | kLeftAltPressed}, 420},
      {"enhanced ? key", {true, 1, kVkOem2, 0, '?', kEnhancedKey}, 47},
      {"national letter", {true, 1, 0, 0, 0xA5, 0}, 0xA5},
      {"Shift alone", {true, 1, kVkShift, 0, 0, kShiftPressed}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(translateKey(c.key), c.code) << c.name;

  // The same through INKEY, with the cancel setting off as the program runs.
  SETCANCEL(screen, Value::logical(false));
  for (const Case& c : cases) {
    // A key without a code would not end the wait, so there is no code to compare here.
    if (c.code == 0) continue;
    mem.console.events.push_back(ConsoleEvent{ConsoleEvent::Type::Key, c.key, {}});
    EXPECT_EQ(INKEY(screen, longInteger(1)), c.code) << c.name;
  }
}

TEST_F(Keyboard, HeldKeyGivesOneCodePerRepeat) {
  // One event with a repeat count of 3 must give three codes, and they come before the b that was
  // pressed later.
  mem.console.keyDown('A', 'a', 0, 3);
  mem.console.keyDown('B', 'b');
  EXPECT_EQ(INKEY(screen, longInteger(1)), 'a');
  EXPECT_EQ(INKEY(screen, longInteger(1)), 'a');
  EXPECT_EQ(INKEY(screen, longInteger(1)), 'a');
  EXPECT_EQ(INKEY(screen, longInteger(1)), 'b');
  EXPECT_EQ(elapsed(), 0u);
}

TEST_F(Keyboard, FullQueueLosesTheNewestKey) {
  for (int i = 0; i < 60; ++i) {
    // The characters run from '!' upwards and are all different, so the codes read back below tell
    // which keys were kept.
    mem.console.keyDown('A', static_cast<uint8_t>('!' + i));
    pollCancelKeys(screen);  // the very first step looks at the keyboard
    // A look happens when the step count is at a multiple of 65,536. Resetting it to 0 makes the
    // next call look again, so each round moves one key from the console to the queue.
    screenState(screen).workSteps = 0;
  }
  // The queue holds 49 keys, and they come back in the order typed; later keys are dropped rather
  // than pushing out older ones.
  for (int i = 0; i < 49; ++i) EXPECT_EQ(INKEY(screen), '!' + i);
  EXPECT_EQ(INKEY(screen), 0);  // keys 50 to 60 found the queue full
}

TEST_F(KeyboardRun, CancelKeysWithTheSettingOnEndTheRun) {
  RoutineFrame outer(proc, "MAIN");
  // The next line computes this line's number as __LINE__ - 1, and the report must show it for
  // MAIN. Nothing may be inserted between the two.
  RoutineFrame inner(proc, "NET_USE");  // MAIN's call in progress
  const int callLine = __LINE__ - 1;
  mem.console.keyDown('C', 'c', kLeftAltPressed);
  // Names the line directly below, where INKEY is called. The two must stay adjacent, or the
  // number expected for NET_USE is wrong.
  const int line = __LINE__ + 1;
  EXPECT_THROW(INKEY(proc, longInteger(1)), QuitSignal);
  EXPECT_TRUE(proc.quitRequested);
  EXPECT_EQ(proc.exitCode, 0);
  const std::string expected = "\nCancelled at: NET_USE (" + std::to_string(line) + ")\nMAIN (" +
                               std::to_string(callLine) + ")\n";
  // The innermost routine comes first, then its caller with the line of the call. The debugger
  // gets the same text as the error output.
  EXPECT_EQ(mem.system.errorOutput, expected);
  EXPECT_EQ(mem.system.debugger, expected);
  // With the quit request set, a wait returns at once.
  start = mem.clock.tickMs();
  EXPECT_EQ(INKEY(proc, longInteger(0)), 0);
  EXPECT_EQ(elapsed(), 0u);
}

TEST_F(Keyboard, BreakIsACancelOnlyWithTheSettingOn) {
  // SETCANCEL returns the setting from before the call: true here, the default, and then false
  // when asked without an argument.
  EXPECT_TRUE(SETCANCEL(screen, Value::logical(false)));
  EXPECT_FALSE(SETCANCEL(screen));
  mem.console.breakEvent();
  typeAt(300, "y");
  EXPECT_EQ(INKEY(screen, longInteger(0)), 'y');  // the break was swallowed and the wait went on
  EXPECT_GE(elapsed(), 300u);
  EXPECT_EQ(mem.system.errorOutput, "");

  SETCANCEL(screen, Value::logical(true));
  mem.console.breakEvent();
  EXPECT_THROW(INKEY(screen, longInteger(5)), QuitSignal);
  EXPECT_EQ(mem.system.errorOutput, "\nCancelled at:  (0)\n");
}

TEST_F(KeyboardRun, TerminationSignalEndsTheWaitInOrder) {
  mem.clock.onSleep = [this](uint64_t now) {
    // The signal appears in the middle of an unlimited wait, so the wait has to look for it
    // between sleeps and not just at its start.
    if (now - start >= 100) mem.system.terminationSignal = 15;
  };
  EXPECT_THROW(INKEY(proc, longInteger(0)), QuitSignal);
  EXPECT_TRUE(proc.quitRequested);
  // The exit code is 128 plus the signal number: 128 + 15 = 143.
  EXPECT_EQ(proc.exitCode, 143);
  EXPECT_LE(elapsed(), 120u);
}

TEST(KeyboardWithoutInput, UnlimitedWaitReturnsAtOnceTimedWaitLetsTimePass) {
  MemoryPlatform mem;
  mem.console.inputAvailable = false;
  testing::RecordingHandler handler;
  testing::TestScreenContext screen{mem, handler};
  consoleSetup(screen);
  mem.console.typeText("z");  // cannot arrive: there is no console input
  const uint64_t start = mem.clock.tickMs();
  // Without input no key could ever end an unlimited wait, so it returns 0 immediately. A timed
  // wait can still end by itself and keeps its full length, so a program's pauses last as long as
  // before.
  EXPECT_EQ(INKEY(screen, longInteger(0)), 0);
  EXPECT_EQ(mem.clock.tickMs(), start);
  EXPECT_EQ(INKEY(screen, longInteger(2)), 0);
  EXPECT_EQ(mem.clock.tickMs(), start + 2000);
}

TEST_F(Keyboard, InputThatGoesAwayEndsAnUnlimitedWait) {
  mem.clock.onSleep = [this](uint64_t now) {
    // Input is present when the wait begins and disappears later, so checking for it once at the
    // start would leave the wait hanging.
    if (now - start >= 500) mem.console.loseInput();
  };
  EXPECT_EQ(INKEY(screen, longInteger(0)), 0);
  EXPECT_GE(elapsed(), 500u);
  EXPECT_LE(elapsed(), 520u);
}

TEST_F(Keyboard, MouseEventsUnderAMask) {
  // In these masks 128 lets keys through, 2 and 4 ask for the left button going down and up, 8 for
  // the right button going down and 1 for moves. The left double click, 1006, also arrives under
  // this mask.
  const Value leftButtons = longInteger(128 + 2 + 4);
  mem.console.mouse(7, 12, kLeftButtonDown);
  EXPECT_EQ(INKEY(screen, longInteger(1), leftButtons), 1002);
  // The place of the reported event is kept in the screen state, where mouseRow and mouseCol read
  // it after INKEY has returned.
  EXPECT_EQ(mouseRow(screen), 7);
  EXPECT_EQ(mouseCol(screen), 12);
  // No button is down in this event. The release is known by comparison with the press before it,
  // so the order of the events matters.
  mem.console.mouse(7, 13, 0);
  EXPECT_EQ(INKEY(screen, longInteger(1), leftButtons), 1003);
  mem.console.mouse(2, 3, kLeftButtonDown, kMouseDoubleClick);
  EXPECT_EQ(INKEY(screen, longInteger(1), leftButtons), 1006);
  mem.console.mouse(2, 3, kRightButtonDown);
  mem.console.mouse(2, 3, 0, kMouseMoved);
  mem.console.typeText("q");
  EXPECT_EQ(INKEY(screen, longInteger(1), leftButtons),
            'q');  // right button and moves not asked for
  mem.console.mouse(9, 9, kRightButtonDown);
  EXPECT_EQ(INKEY(screen, longInteger(1), longInteger(128 + 8 + 1)), 1004);
  // The right button is still held, but the event is a move, so it gives 1001 and not a second
  // 1004.
  mem.console.mouse(9, 10, kRightButtonDown, kMouseMoved);
  EXPECT_EQ(INKEY(screen, longInteger(1), longInteger(128 + 8 + 1)), 1001);
}

TEST(KeyboardNoMouse, MouseEventsAreIgnoredAndTheConsoleKeepsCtrlC) {
  MemoryPlatform mem;
  Process proc{mem.platform};
  // Must be set before consoleSetup, which chooses the console's input mode from it.
  proc.switches.noMouse = true;
  consoleSetup(proc);
  EXPECT_EQ(mem.console.inputMode, ConsoleInputMode::KeysOnly);
  mem.console.mouse(1, 1, kLeftButtonDown);
  // The mask 255 includes the mouse bits, yet the switch outweighs it and the second passes
  // without a result.
  EXPECT_EQ(INKEY(proc, longInteger(1), longInteger(255)), 0);
}

TEST_F(Keyboard, AltAndKeypadDigitsEnterACharacterByNumber) {
  constexpr uint32_t kComplete = 1u << 26;
  mem.console.keyDown(kVkMenu, 0, kLeftAltPressed, 1, 56);
  for (uint16_t scan : {79, 77, 76}) {  // keypad 1, 6, 5
    // The digits carry neither a virtual key nor a character, so the scan code alone identifies
    // them.
    mem.console.keyDown(0, 0, kLeftAltPressed, 1, scan);
    mem.console.keyUp(0, 0, kLeftAltPressed, scan);
  }
  mem.console.keyUp(kVkMenu, 0, kComplete, 56);
  // The digits 1, 6, 5 build 1 * 100 + 6 * 10 + 5 = 165, delivered as one key when Alt is
  // released.
  EXPECT_EQ(INKEY(screen, longInteger(1)), 165);

  // Another key ends the entry and counts as itself.
  mem.console.keyDown(kVkMenu, 0, kLeftAltPressed, 1, 56);
  mem.console.keyDown('X', 'x', kLeftAltPressed, 1, 45);
  EXPECT_EQ(INKEY(screen, longInteger(1)), 301);
}

TEST_F(Keyboard, PeriodicCancelCheckOfLongWork) {
  mem.console.typeText("ab");
  KeyQueue& queue = screenState(screen).keys;
  pollCancelKeys(screen);  // the first step looks
  // With the call above this makes 65,536 steps. The first look took one key, the a, and left the
  // b in the console, so the empty queue below proves that there was no second look.
  for (int i = 1; i < 65536; ++i) pollCancelKeys(screen);
  EXPECT_EQ(queue.pop(), 'a');  // ... and the next 65,535 do not
  EXPECT_TRUE(queue.empty());
  pollCancelKeys(screen);
  EXPECT_EQ(queue.pop(), 'b');

  SETCANCEL(screen, Value::logical(false));  // off: no look at all
  screenState(screen).workSteps = 0;
  mem.console.typeText("c");
  pollCancelKeys(screen);
  EXPECT_EQ(mem.console.events.size(), 1u);

  SETCANCEL(screen, Value::logical(true));
  screenState(screen).workSteps = 0;
  // Removes the c that the switched-off check left behind; a look takes one key, so it would
  // otherwise meet the c before Alt+C.
  mem.console.events.clear();
  mem.console.keyDown('C', 'c', kLeftAltPressed);
  EXPECT_THROW(pollCancelKeys(screen), QuitSignal);
}

// The same check for a pass over many records: a look at the first step and then every
// 65,536th, counted on across loops, and only while cancel is on.
TEST_F(Keyboard, CancelPollOfALoopCountsOnAcrossLoops) {
  KeyQueue& queue = screenState(screen).keys;
  mem.console.typeText("ab");
  {
    CancelPoll poll(screen);
    poll.step();  // the first step looks
    EXPECT_EQ(queue.pop(), 'a');
    for (int i = 1; i < 65535; ++i) poll.step();
    EXPECT_TRUE(queue.empty());
  }
  {
    // A new poll object goes on from the step the first one reached, because the count belongs to
    // the screen state. Short loops therefore still reach a look together, even if none of them
    // runs 65,536 steps.
    CancelPoll poll(screen);
    poll.step();  // step 65,535 of the work
    EXPECT_TRUE(queue.empty());
    poll.step();  // 65,536
    EXPECT_EQ(queue.pop(), 'b');
  }

  SETCANCEL(screen, Value::logical(false));
  mem.console.keyDown('C', 'c', kLeftAltPressed);
  {
    screenState(screen).workSteps = 0;
    CancelPoll poll(screen);
    poll.step();
    EXPECT_EQ(mem.console.events.size(), 1u);  // off: the key stays in the console
  }
  SETCANCEL(screen, Value::logical(true));
  // The Alt+C typed above is still in the console. Setting the count to 0 before the poll is made
  // lets its first step find the key and end the run.
  screenState(screen).workSteps = 0;
  CancelPoll poll(screen);
  EXPECT_THROW(poll.step(), QuitSignal);
}

}  // namespace
}  // namespace przelicz
