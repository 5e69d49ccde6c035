// Copying, moving and assigning values of every kind, including the cases where the value
// assigned lives inside the one it replaces.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/error_record.h"
#include "core/value.h"

namespace przelicz {
namespace {

std::vector<Value> oneOfEachKind() {
  return {Value(),
          Value::integer(-7, 4),
          Value::longInteger(12345678901LL),
          Value::floating(-0.0, 10, 2),
          Value::text(std::string(100, 'x')),  // beyond the short-string buffer
          Value::logical(true),
          Value::date(2460000),
          Value::array({Value::text("a"), Value::integer(1)}),
          Value::block([](std::span<const Value>) { return Value::integer(42); }),
          Value::object(std::make_shared<ErrorRecord>())};
}

TEST(ValueStorageTest, EveryKindCopiesMovesAndAssignsOverEveryOther) {
  for (const Value& from : oneOfEachKind()) {
    for (const Value& to : oneOfEachKind()) {
      Value copy(from);
      EXPECT_TRUE(copy.identical(from));
      Value target(to);
      target = copy;
      EXPECT_TRUE(target.identical(from));
      Value moved(std::move(copy));
      EXPECT_TRUE(moved.identical(from));
      Value target2(to);
      target2 = std::move(moved);
      EXPECT_TRUE(target2.identical(from));
      target2 = target2;  // self-assignment leaves it as it was
      EXPECT_TRUE(target2.identical(from));
    }
  }
}

TEST(ValueStorageTest, AValueTakesAnElementOfItsOwnArray) {
  // The array is the last owner of its elements: the element must be taken out before the
  // array goes.
  Value v = Value::array({Value::text(std::string(50, 'y')), Value::integer(3)});
  v = v.asArray()[0];
  ASSERT_TRUE(v.isText());
  EXPECT_EQ(v.asText(), std::string(50, 'y'));

  Value w = Value::array({Value::array({Value::text("inner")})});
  w = std::move((*w.changeableArray())[0]);
  ASSERT_TRUE(w.isArray());
  EXPECT_EQ(w.asArray()[0].asText(), "inner");
}

// A value asked as another kind gives that kind's empty value and throws nothing.
TEST(ValueStorageTest, AccessorsOfAnotherKindGiveItsEmptyValue) {
  EXPECT_EQ(Value::integer(1).asText(), "");
  EXPECT_FALSE(Value::text("T").asLogical());
  EXPECT_EQ(Value::text("20240101").asDate(), 0);
  EXPECT_TRUE(Value::logical(true).asArray().empty());
  EXPECT_EQ(Value::logical(true).changeableArray(), nullptr);
  EXPECT_TRUE(Value::integer(2).call({}).isNil());
  EXPECT_EQ(Value::text("x").asObject(), nullptr);
  EXPECT_EQ(Value::integer(5).asDate(), 5);  // an integer kind reads as a day number
  EXPECT_EQ(Value::date(9).asDouble(), 9.0);
  EXPECT_EQ(Value::logical(true).asDouble(), 0.0);
}

}  // namespace
}  // namespace przelicz
