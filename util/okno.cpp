#include "base/message_window.h"
#include "core/call_frames.h"
#include "core/process.h"
#include "core/text_compare.h"
#include "screen/screen.h"
#include "util/display_routines.h"
#include "util/text_helpers.h"

namespace przelicz {

namespace {

// The answer box, which cuts through the message window's bottom line into the extra row of
// its saved region (message_window.h).
constexpr int kBoxTop = 18, kBoxLeft = 37, kBoxBottom = 20, kBoxRight = 65;
constexpr int kPromptRow = 19, kPromptCol = 38;
constexpr std::string_view kPrompt = "      [T/N]  ? ";

Value integer(int n) { return Value::integer(n); }

bool isAnswerKey(int key) { return key == 'T' || key == 't' || key == 'N' || key == 'n'; }

}  // namespace

Value OKNO(Process& proc, std::span<const Value> args, std::source_location where) {
  RoutineFrame frame(proc, "OKNO", where);
  const Value question = args.size() > 0 ? args[0] : Value();
  const Value defaultAnswer = args.size() > 1 ? args[1] : Value();

  const int row = ROW(proc), col = COL(proc);
  if (args.size() == 3 && args[2].isText() && textEquals(proc.settings, args[2].asText(), "T")) {
    return Value::logical(true);
  }

  const Value saved = saveMessageWindow(proc);
  const Value oldColor = Value::text(SETCOLOR(proc));
  frameMessageWindow(proc, "0/7");

  // The quotes belong to the colour text, as in the message window: the colour reader
  // takes them as they come.
  SETCOLOR(proc, Value::text("\"W+/N\""));
  const std::string text = textArgument(proc, question, 1111, "LEN");
  showInMessageWindow(proc, question, static_cast<int64_t>(text.size()));

  SETCOLOR(proc, Value::text(""));
  SCROLL(proc, integer(kBoxTop), integer(kBoxLeft), integer(kBoxBottom), integer(kBoxRight));
  SETPOS(proc, integer(kBoxTop), integer(kBoxLeft));
  DISPBOX(proc, integer(kBoxTop), integer(kBoxLeft), integer(kBoxBottom), integer(kBoxRight),
          integer(1));

  Value answer = defaultAnswer;
  SETCURSOR(proc, integer(1));
  DEVPOS(proc, integer(kPromptRow), integer(kPromptCol));
  DEVOUT(proc, Value::text(kPrompt));
  SETCOLOR(proc, Value::text("W+/R"));
  QQOUT(proc, {answer});
  // The cursor stands on the last character of the answer shown.
  SETPOS(proc, integer(kPromptRow), integer(COL(proc) - 1));

  const bool enterAccepted = !EMPTY(defaultAnswer);
  int key = 0;
  for (;;) {
    key = INKEY(proc, integer(0));
    if (isAnswerKey(key) || (key == 13 && enterAccepted)) break;
    // INKEY(0) answers 0 only when no key can ever come (no console input, or the quit
    // request is set): asking again would spin for ever, so the default answer stands.
    if (key == 0) break;
  }
  if (isAnswerKey(key))
    answer = Value::text(std::string(1, key == 't'   ? 'T'
                                        : key == 'n' ? 'N'
                                                     : static_cast<char>(key)));

  SETCOLOR(proc, oldColor);
  restoreMessageWindow(proc, saved);
  DEVPOS(proc, integer(row), integer(col));
  return Value::logical(answer.isText() && !answer.asText().empty() &&
                        textEquals(proc.settings, answer.asText(), "T"));
}

}  // namespace przelicz
