// The refused exclusive open of the run against a real second process on real files.
#include <gtest/gtest.h>

#include <fstream>

#include "core/error_record.h"
#include "support/real_files_fixture.h"
#include "support/table_holder.h"
#include "support/temp_folder.h"
#include "table/commands.h"
#include "table/field_access.h"
#include "tests/table/dbf_bytes.h"

namespace przelicz::testing {
namespace {

// Puts a one-record table into a real folder while a TableHolder keeps it open in shared mode, and
// checks that an exclusive DBUSEAREA is refused with system code 32 and leaves no table open. Once
// the holder has released the file, the same call must succeed, and closing the table must leave
// the file's bytes as they were.
class TableInUseTest : public RealFilesTest {
 protected:
  TableInUseTest() : RealFilesTest({.folderPrefix = "przelicz-inuse-"}) {}
};

TEST_F(TableInUseTest, AnExclusiveOpenOfATableAnotherProcessHoldsSetsTheNetworkErrorFlag) {
  DbfBytes t;
  t.fields = priceFields();
  t.add({"one", "1.00"});
  std::string bytes = t.bytes();
  std::ofstream(dir + "/AS.DBF", std::ios::binary) << bytes;

  TableHolder other(dir + "/AS.DBF", FileShare::Shared);
  ASSERT_TRUE(other.holding) << other.answer;

  std::vector<ErrorRecord>& seen = handler.errors;
  // The flag is set inside the handler, so the NETERR check after the call shows that DBUSEAREA
  // keeps it when the open fails.
  handler.script = [&](const ErrorRecord& e) {
    // What the default handling does with an open refused for sharing.
    if (e.genCode == 21 && e.osCode == 32) proc.netErr = true;
    return Answer::Default;
  };
  for (int attempt = 0; attempt < 2; ++attempt) {
    DBUSEAREA(proc, Value::logical(false), Value(), Value::text("as"), Value::text("as"),
              Value::logical(false), Value::logical(false));
    ASSERT_EQ(seen.size(), size_t(attempt + 1));  // once per call
    EXPECT_EQ(seen.back().genCode, 21);
    EXPECT_EQ(seen.back().subCode, 1001);
    EXPECT_EQ(seen.back().osCode, 32);
    EXPECT_EQ(seen.back().filename, "as.dbf");
    EXPECT_TRUE(NETERR(proc));
    EXPECT_FALSE(USED(proc));
  }

  other.release();
  // The flag is still true from the second refusal; the false below shows that this open reset it.
  DBUSEAREA(proc, Value::logical(false), Value(), Value::text("as"), Value::text("as"),
            Value::logical(false), Value::logical(false));
  EXPECT_TRUE(USED(proc));
  EXPECT_FALSE(NETERR(proc));
  EXPECT_EQ(FIELDGET(proc, "NAZWA").asText().substr(0, 3), "one");
  DBCLOSEAREA(proc);
  EXPECT_EQ(readWholeFile(dir + "/AS.DBF"), bytes);
}

}  // namespace
}  // namespace przelicz::testing
