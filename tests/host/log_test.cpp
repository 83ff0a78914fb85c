#include "host/log.h"

#include <gtest/gtest.h>

namespace lk {
namespace {

// Debug lines stay in the in-memory log for tests and tools but reach stderr only while debug
// output is on; other levels always do.
TEST(Log, DebugLinesReachStderrOnlyWhenDebugOutputIsOn) {
  const bool was = log_debug_enabled();
  clear_log();
  set_log_echo(true);
  set_log_debug(false);
  testing::internal::CaptureStderr();
  log_debug("door..trueFalse");
  log_info("saved a picture");
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "[info] saved a picture\n");
  ASSERT_EQ(log_lines().size(), 2u);
  EXPECT_EQ(log_lines()[0].level, LogLevel::Debug);
  EXPECT_TRUE(log_contains("door..trueFalse", LogLevel::Debug));

  set_log_debug(true);
  testing::internal::CaptureStderr();
  log_debug("zoom_num2");
  out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "[debug] zoom_num2\n");
  set_log_debug(was);
  clear_log();
}

}  // namespace
}  // namespace lk
