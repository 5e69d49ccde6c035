// The numeric operations' view of a process, without one: a decimals setting of its own,
// and a handler that records each error it is given (the record as the process would fill
// it, less the routine's name and line) and answers with a chosen substitute.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/error_record.h"
#include "core/numeric_context.h"
#include "core/settings.h"

namespace przelicz {

class RecordingContext : public NumericContext {
 public:
  RecordingContext() : NumericContext(frames, decimals) {}

  CallFrames frames;
  int decimals = Settings{}.decimals;
  std::vector<ErrorRecord> raised;
  Value substitute = Value::integer(0);

  Value raiseSubstitutable(const ErrorSpec& error) override {
    ErrorRecord record = makeError(error);
    record.canSubstitute = true;
    raised.push_back(record);
    return substitute;
  }
};

class ValueLayerTest : public ::testing::Test {
 protected:
  RecordingContext ctx;
  std::vector<ErrorRecord>& raised = ctx.raised;
  Value& substitute = ctx.substitute;
};

// Kind, value, width and decimals of a number in one comparison.
inline void expectNumber(const Value& v, Kind kind, double value, int width, int decimals) {
  EXPECT_EQ(v.kind(), kind);
  EXPECT_EQ(v.asDouble(), value);
  EXPECT_EQ(v.width(), width);
  EXPECT_EQ(v.decimals(), decimals);
}

}  // namespace przelicz
