// A fresh process over the memory platform, with a handler that records each error it is
// given and answers with a chosen substitute.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/memory/memory_platform.h"
#include "runtime/error_record.h"
#include "runtime/process.h"

namespace przelicz {

class ValueLayerTest : public ::testing::Test {
 protected:
  MemoryPlatform mem;
  Process proc{mem.platform};
  std::vector<ErrorRecord> raised;
  Value substitute = Value::integer(0);

  void SetUp() override {
    ERRORBLOCK(proc, Value::block([this](std::span<const Value> args) {
                 raised.push_back(*args[0].asObject());
                 return substitute;
               }));
  }
};

// Kind, value, width and decimals of a number in one comparison.
inline void expectNumber(const Value& v, Kind kind, double value, int width, int decimals) {
  EXPECT_EQ(v.kind(), kind);
  EXPECT_EQ(v.asDouble(), value);
  EXPECT_EQ(v.width(), width);
  EXPECT_EQ(v.decimals(), decimals);
}

}  // namespace przelicz
