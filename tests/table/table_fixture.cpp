#include "tests/table/table_fixture.h"

namespace przelicz::testing {

TableFixture::TableFixture() {
  ERRORBLOCK(proc, Value::block([this](std::span<const Value> args) {
               ErrorRecord& e = *args[0].asObject();
               errors.push_back(e);
               if (e.canRetry && retries > 0) {
                 --retries;
                 return Value::logical(true);
               }
               if (!e.canDefault) proc.quitRequested = true;
               return Value::logical(false);
             }));
}

std::vector<std::string> TableFixture::codes() const {
  std::vector<std::string> out;
  for (const auto& e : errors)
    out.push_back(std::to_string(e.genCode) + "/" + std::to_string(e.subCode));
  return out;
}

}  // namespace przelicz::testing
