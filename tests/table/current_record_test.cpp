// The current record of a work area across the blocks an exclusive table caches: a cursor
// that jumps back and forth between them reads each record's own bytes and stores its
// changes, as a shared table (record by record) does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/work_area.h"
#include "tests/table/dbf_bytes.h"
#include "tests/table/table_context_fixture.h"

namespace przelicz::testing {
namespace {

class CurrentRecordTest : public TableContextFixture {};

TEST_F(CurrentRecordTest, JumpsBetweenCachedBlocksReadAndStoreTheRecordsThemselves) {
  // 261-byte records: about a thousand to a cached block, so the table spans four blocks.
  DbfBytes t;
  t.fields = {{"T", 'C', 250}, {"P", 'N', 10, 2}};
  const uint32_t count = 3500;
  for (uint32_t n = 1; n <= count; ++n) {
    t.add({"r" + std::to_string(n), std::to_string(n) + ".00"}, n % 5 == 0 ? '*' : 'E');
  }
  files.writeFile("as.dbf", t.bytes());
  // Backward into a block before the cached one, within a block, to its edges, and to
  // records changed before.
  const std::vector<uint32_t> jumps = {3400, 1,    2500, 2499, 1004, 1005, 1003,
                                       3500, 1500, 2,    1500, 3400, 1,    1004};
  inEachOpenMode([&] {
    WorkArea& area = open();
    for (uint32_t n : jumps) {
      ASSERT_TRUE(area.moveToRecord(n));
      // A record carries its earlier visits as "+" in T, and P doubles at each.
      const std::string text = field(area, "T").asText();
      const std::string word = text.substr(0, text.find(' '));
      const double price = field(area, "P").asDouble();
      EXPECT_EQ(word.substr(0, word.find('+')), "r" + std::to_string(n)) << n;
      EXPECT_EQ(area.isDeleted(), n % 5 == 0) << n;
      put(area, "T", Value::text(word + "+"));
      put(area, "P", Value::floating(price * 2, 10, 2));
    }
    area.closeTable();
    const std::string result = file("as.dbf");
    auto record = [&](uint32_t n) {
      return result.substr(t.headerLength() + (n - 1) * t.recordLength(), t.recordLength());
    };
    EXPECT_EQ(record(1).substr(0, 6), " r1++ ");  // the mark goes, two visits
    EXPECT_EQ(record(1).substr(251), "      4.00");
    EXPECT_EQ(record(1500).substr(0, 9), "*r1500++ ");  // still deleted
    EXPECT_EQ(record(1500).substr(251), "   6000.00");
    EXPECT_EQ(record(1004).substr(0, 9), " r1004++ ");
    EXPECT_EQ(record(2499).substr(0, 8), " r2499+ ");
    EXPECT_EQ(record(3500).substr(251), "   7000.00");
    EXPECT_EQ(record(3), t.bytes().substr(t.headerLength() + 2 * t.recordLength(),
                                          t.recordLength()));  // never visited
    EXPECT_TRUE(errors.empty());
  });
}

}  // namespace
}  // namespace przelicz::testing
