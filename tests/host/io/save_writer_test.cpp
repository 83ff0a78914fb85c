#include "host/io/save_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace lk {
namespace {

namespace fs = std::filesystem;

// The writer is shared by the whole program; every test leaves it synchronous and drained.
class SaveWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lk_save_writer_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/game.txt";
    writer().take_results();
  }
  void TearDown() override {
    writer().set_async(false);
    writer().take_results();
    fs::remove_all(dir_);
  }
  static SaveWriter& writer() { return SaveWriter::shared(); }
  std::string dir_;
  std::string path_;
};

TEST_F(SaveWriterTest, SynchronousSubmitReturnsTheRealResult) {
  ASSERT_FALSE(writer().async());
  EXPECT_TRUE(writer().submit(path_, "a").ok());
  EXPECT_EQ(read_file(path_).bytes, "a");
  WriteResult bad = writer().submit(dir_ + "/missing/game.txt", "x");
  EXPECT_EQ(bad.status, WriteStatus::CreateFailed);
  EXPECT_TRUE(writer().take_results().empty());
}

TEST_F(SaveWriterTest, AsyncBurstEndsWithTheNewestRecordForEachFile) {
  writer().set_async(true);
  ASSERT_TRUE(writer().async());
  const std::string other = dir_ + "/other.txt";
  for (int i = 0; i < 300; ++i) {
    EXPECT_TRUE(writer().submit(path_, "record " + std::to_string(i)).ok());
    if (i % 3 == 0) writer().submit(other, "other " + std::to_string(i));
  }
  writer().flush();
  EXPECT_EQ(writer().pending(), 0u);
  EXPECT_EQ(read_file(path_).bytes, "record 299");
  EXPECT_EQ(read_file(other).bytes, "other 297");
  auto results = writer().take_results();
  ASSERT_FALSE(results.empty());
  EXPECT_LE(results.size(), 400u);
  for (const auto& [p, r] : results) EXPECT_TRUE(r.ok()) << p << ": " << r.error;
  EXPECT_EQ(results.back().second.status, WriteStatus::Ok);
}

TEST_F(SaveWriterTest, AsyncFailuresArriveThroughResults) {
  writer().set_async(true);
  const std::string bad = dir_ + "/missing/game.txt";
  EXPECT_TRUE(writer().submit(bad, "x").ok());  // queued: the real result comes later
  writer().flush();
  auto results = writer().take_results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].first, bad);
  EXPECT_EQ(results[0].second.status, WriteStatus::CreateFailed);
}

TEST_F(SaveWriterTest, TurningAsyncOffFinishesQueuedWrites) {
  writer().set_async(true);
  for (int i = 0; i < 50; ++i) writer().submit(path_, std::string(3000, char('a' + i % 26)));
  writer().submit(path_, "final");
  writer().set_async(false);
  EXPECT_EQ(read_file(path_).bytes, "final");
  EXPECT_EQ(writer().pending(), 0u);
}

}  // namespace
}  // namespace lk
