/*
 * Answers which routine, line and module stand at a call level, and keeps the frame stack in step
 * with a routine's entry and exit.
 */
#include "core/call_frames.h"

#include "core/process.h"
#include "platform/file_names.h"

namespace przelicz {

namespace {

std::string_view baseName(const char* path) { return lastPart(path, "/\\"); }

}  // namespace

std::string_view PROCNAME(const Process& proc, int level) {
  // at() takes an unsigned level, so a negative one is turned away here first.
  const CallFrame* f = level >= 0 ? proc.frames.at(level) : nullptr;
  return f ? f->name : std::string_view();
}

int PROCLINE(const Process& proc, int level) {
  const CallFrame* f = level >= 0 ? proc.frames.at(level) : nullptr;
  return f ? f->line : 0;
}

std::string_view MODULENAME(const Process& proc, int level) {
  const CallFrame* f = level >= 0 ? proc.frames.at(level) : nullptr;
  return f ? f->module : std::string_view();
}

RoutineFrame::RoutineFrame(Process& proc, std::string_view name, std::source_location calledFrom,
                           std::source_location self)
    : proc_(proc) {
  // Must come before the push: markLine writes to the innermost frame, still the caller's here.
  proc_.frames.markLine(calledFrom);
  proc_.frames.push({name, baseName(self.file_name()), static_cast<int>(self.line())});
}

RoutineFrame::~RoutineFrame() { proc_.frames.pop(); }

}  // namespace przelicz
