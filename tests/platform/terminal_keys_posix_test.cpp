// Terminal input bytes to key codes: the decoder of the POSIX console followed by the key
// translation, as INKEY sees them.
#include <gtest/gtest.h>

#include "platform/posix/terminal_keys.h"
#include "screen/key_translation.h"

namespace przelicz {
namespace {

// Decodes `bytes` (as arriving at once) and returns the key codes of the key events, in
// order, with lone Escs given out after the decoder's wait.
std::vector<int> codes(std::string_view term, std::string_view bytes) {
  // The decoder is new for each call, so bytes held back in one case cannot leak into the next.
  TerminalKeyDecoder decoder(term);
  std::deque<ConsoleEvent> events;
  decoder.feed(bytes);
  decoder.drain(1000, events);
  // The first drain gives out what is already complete. An Esc with nothing after it stays held
  // until a drain waitMs() later, so without this second call the "Esc alone" case would come back
  // empty.
  decoder.drain(1000 + decoder.waitMs(), events);
  std::vector<int> out;
  for (const ConsoleEvent& e : events) {
    // Whatever translateKey returns is kept, a zero too. A case that expects {} therefore demands
    // that no key event was made, not one that translates to nothing.
    if (e.type == ConsoleEvent::Type::Key) out.push_back(translateKey(e.key));
  }
  return out;
}

TEST(TerminalKeys, SequencesArriveAsTheirKeyCodes) {
  struct Case {
    const char* name;
    // Converted to a string_view up to its first NUL, so no case can carry a zero byte. Some
    // literals are split because \x takes every hex digit that follows: "\x1bC" in one piece would
    // be the single number 0x1BC, not Esc and C.
    const char* bytes;
    std::vector<int> codes;
  } cases[] = {
      {"letters", "Tt Nn", {84, 116, 32, 78, 110}},
      {"Enter", "\r", {13}},
      {"Esc alone", "\x1b", {27}},
      {"Alt+Enter", "\x1b\r", {284}},
      {"Shift+Enter (CSI u)", "\x1b[13;2u", {434}},
      {"Shift+Enter (modifyOtherKeys)", "\x1b[27;2;13~", {434}},
      {"Tab, Shift+Tab", "\t\x1b[Z", {9, 271}},
      {"Backspace as DEL and as BS", "\x7f\x08", {8, 8}},
      {"arrows CSI", "\x1b[A\x1b[B\x1b[D\x1b[C", {5, 24, 19, 4}},
      {"arrows SS3", "\x1bOA\x1bOB\x1bOD\x1bOC", {5, 24, 19, 4}},
      {"modified arrows", "\x1b[1;5C\x1b[1;2A\x1b[1;3D", {2, 425, 411}},
      {"Home End", "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {1, 6, 1, 6, 1, 6}},
      {"PgUp PgDn Ins Del", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {18, 3, 22, 7}},
      {"Ctrl+Del Shift+PgUp", "\x1b[3;5~\x1b[5;2~", {403, 432}},
      {"F1 to F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {28, -1, -2, -3}},
      {"F1 F5 F10 F11 F12 CSI", "\x1b[11~\x1b[15~\x1b[21~\x1b[23~\x1b[24~", {28, -4, -9, -40, -41}},
      {"modified F keys", "\x1b[1;2P\x1b[15;5~\x1b[24;3~\x1b[1;6Q", {-10, -24, -47, -1}},
      {"Alt+letters",
       "\x1bx\x1b"
       "C\x1b"
       "d",
       {301, 302, 288}},
      {"Alt+digit",
       "\x1b"
       "7",
       {382}},
      {"Ctrl+letters", "\x03\x01\x1a", {3, 1, 26}},
      {"Ctrl+\\ and Ctrl+]", "\x1c\x1d", {28, 29}},
      {"Polish letters become code page 852",
       "\xc4\x85\xc5\xbb\xc3\xb3\xc5\x81",
       {0xA5, 0xBD, 0xA2, 0x9D}},
      {"characters code page 852 lacks", "\xe2\x82\xac", {}},
      {"Alt+national letter", "\x1b\xc4\x99", {0xA9}},
      {"keypad application mode", "\x1bOM\x1bOk\x1bOm\x1bOj\x1bOo", {13, 43, 45, 42, 47}},
      {"late cursor-position answer is no key", "\x1b[12;40R", {}},
  };
  // The whole table must hold for each TERM, the empty one included.
  for (const char* term : {"xterm", "screen", "linux", ""}) {
    for (const Case& c : cases) {
      EXPECT_EQ(codes(term, c.bytes), c.codes) << c.name << " with TERM=" << term;
    }
  }
}

TEST(TerminalKeys, EscWaitsForTheRestOfASequence) {
  TerminalKeyDecoder decoder("xterm");
  std::deque<ConsoleEvent> events;
  decoder.feed("\x1b");
  decoder.drain(5000, events);
  // One millisecond short of the wait: the Esc may still be the start of a sequence, so it is held
  // and no event appears.
  decoder.drain(5000 + decoder.waitMs() - 1, events);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(decoder.holding());
  decoder.feed("[1;5");  // the rest arrives in pieces
  // The clock stands still while the pieces arrive, so only the final "A" can complete the key.
  decoder.drain(5000 + decoder.waitMs() - 1, events);
  decoder.feed("A");
  decoder.drain(5000 + decoder.waitMs() - 1, events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(translateKey(events[0].key), 397);  // Ctrl+Up
  EXPECT_FALSE(decoder.holding());

  // The same decoder must be ready for a new Esc after a finished sequence. This time the full
  // wait passes, and the Esc comes out as a key of its own.
  decoder.feed("\x1b");
  decoder.drain(9000, events);
  decoder.drain(9000 + decoder.waitMs(), events);
  // drain() appends and events was not cleared, so Ctrl+Up is still at index 0.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(translateKey(events[1].key), 27);
}

TEST(TerminalKeys, MouseReports) {
  TerminalKeyDecoder decoder("xterm");
  std::deque<ConsoleEvent> events;
  // X10 reports: button byte, then column and row, each plus 32 (1-based).
  decoder.feed("\x1b[M !+\x1b[M#!+\x1b[M\"%&");
  // In the first report the space is 32 - 32 = 0, left button; "!" is 33, column 1, so col 0; "+"
  // is 43, row 11, so row 10. "#" gives 3, released, and the quote gives 2, right.
  decoder.drain(1, events);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, ConsoleEvent::Type::Mouse);
  EXPECT_EQ(events[0].mouse.row, 10);
  EXPECT_EQ(events[0].mouse.col, 0);
  EXPECT_EQ(events[0].mouse.buttons, kLeftButtonDown);
  EXPECT_EQ(events[1].mouse.buttons, 0u);  // released
  EXPECT_EQ(events[2].mouse.buttons, kRightButtonDown);
  EXPECT_EQ(events[2].mouse.row, 5);
  EXPECT_EQ(events[2].mouse.col, 4);
}

TEST(TerminalKeys, AFloodOfInputIsDecodedWhole) {
  std::string many;
  // 9000 bytes go into a single feed, and one drain at the same clock value has to return all 3000
  // arrows.
  for (int i = 0; i < 3000; ++i) many += "\x1b[A";
  std::vector<int> got = codes("xterm", many);
  EXPECT_EQ(got, std::vector<int>(3000, 5));
}

}  // namespace
}  // namespace przelicz
