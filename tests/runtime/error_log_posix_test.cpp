// The error log in a folder that other users may write to: a symbolic link that another user
// planted at its name is neither followed nor replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/error_record.h"
#include "runtime/default_error.h"
#include "support/planted_link.h"
#include "support/real_files_fixture.h"

namespace przelicz {
namespace {

class PlantedLinksTest : public testing::PlantedLinksFixture<testing::RealFilesTest> {};

// The error log appended to: another user's link at its name is neither appended to nor
// replaced; our own link is followed.
TEST_F(PlantedLinksTest, TheErrorLogIsNotAppendedThroughTheLink) {
  proc.settings.errorLogAppend = true;
  const ErrorRecord record = makeError(proc, {.genCode = 21, .subCode = 1001});
  plant(victim, "error.log");
  LOGERROR(proc, record);
  EXPECT_EQ(contentOf(victim), "precious");
  std::filesystem::remove("error.log");
  plant(victim, "error.log", /*foreign=*/false);
  LOGERROR(proc, record);
  EXPECT_NE(contentOf(victim).find("precious"), std::string::npos);
  EXPECT_GT(contentOf(victim).size(), std::string("precious").size());
}

}  // namespace
}  // namespace przelicz
